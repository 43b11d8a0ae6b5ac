// SPDX-License-Identifier: GPL-3.0-or-later
// The settings object on its own: defaults, the store's keys and their string form, the
// fall-backs, the information entries and what Cancel takes back.
#include "app/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// Every key of the store with the text its default is written as (LastSaveDir aside).
const QList<QPair<QString, QString>> DefaultTexts = {
    {"LastComPort", "-1"}, {"MeasFrequency", "500"},
    {"TempColor", "255"},  {"PressColor", "16711680"},
    {"PrintRes", "25"},    {"ClipboardFormat", "0"},
    {"ComLog", "0"},       {"AutoReconnect", "1"},
    {"SmoothScales", "1"}, {"RememberDir", "1"},
    {"AddUserInfo", "0"},
};
} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT
    QTemporaryDir fTemp;
    int fCount = 0;

    // A store of its own in a fresh file.
    QString NewStorePath() { return fTemp.filePath(QStringLiteral("store%1.ini").arg(++fCount)); }

    // The store that Settings writes, as Name -> text.
    QString Written(const TAppSettings& Settings, const QString& Key) {
        QSettings out(NewStorePath(), QSettings::IniFormat);
        if (!Settings.Save(out)) return QStringLiteral("<not written>");
        return out.value(Key).toString();
    }

private slots:
    void initTestCase() { QVERIFY(fTemp.isValid()); }

    // An empty store gives the defaults, the same as a fresh object, and they are written in
    // their string form.
    void defaults() {
        QSettings empty(NewStorePath(), QSettings::IniFormat);
        TAppSettings loaded;
        loaded.LastCom = 3; // overwritten by the default
        QVERIFY(loaded.Load(empty));
        QVERIFY(loaded == TAppSettings());
        QCOMPARE(loaded.LastDir, DocumentsFolder());
        QSettings out(NewStorePath(), QSettings::IniFormat);
        QVERIFY(loaded.Save(out));
        for (const auto& [key, text] : DefaultTexts)
            QVERIFY2(out.value(key).toString() == text, qPrintable(key));
        QCOMPARE(out.value("LastSaveDir").toString(), DocumentsFolder());
        QVERIFY(!out.contains("UserEnabled0"));    // no entries without AddUserInfo
        QVERIFY(!out.contains("ChartStatsLine"));  // the store of a user who never turned it on
        QVERIFY(!out.contains("HoldTestEntries")); // nor of one who never opened the test
        const QStringList names = {"Serial No.", "Batch No.", "Job No.", "Inspector", "Comments"};
        for (int i = 0; i < TAppSettings::UserInfoRows; ++i) {
            QCOMPARE(loaded.UserInfo[std::size_t(i)].Name, names[i]);
            QCOMPARE(loaded.UserInfo[std::size_t(i)].Value, QStringLiteral("NA"));
            QCOMPARE(loaded.UserInfoLine(i), QStringLiteral("0;Name;Value"));
        }
    }

    // One key stored: it comes back through Load and Save as the text given, every other key
    // as its default.
    void keys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        QTest::newRow("port") << "LastComPort"
                              << "12"
                              << "12";
        QTest::newRow("folder") << "LastSaveDir"
                                << "/data/logs/"
                                << "/data/logs/";
        QTest::newRow("rate") << "MeasFrequency"
                              << "2000"
                              << "2000";
        QTest::newRow("rate not a number") << "MeasFrequency"
                                           << "abc"
                                           << "500";
        QTest::newRow("rate in hex") << "MeasFrequency"
                                     << "0x10"
                                     << "500";
        QTest::newRow("rate with blanks") << "MeasFrequency"
                                          << " 750 "
                                          << "750";
        QTest::newRow("temperature colour") << "TempColor"
                                            << "32768"
                                            << "32768";
        QTest::newRow("pressure colour") << "PressColor"
                                         << "8388736"
                                         << "8388736";
        QTest::newRow("print detail") << "PrintRes"
                                      << "0"
                                      << "0";
        QTest::newRow("clipboard metafile") << "ClipboardFormat"
                                            << "1"
                                            << "1";
        QTest::newRow("clipboard unknown") << "ClipboardFormat"
                                           << "7"
                                           << "0";
        QTest::newRow("logging any non-zero") << "ComLog"
                                              << "7"
                                              << "1";
        QTest::newRow("logging not a number") << "ComLog"
                                              << "yes"
                                              << "0";
        QTest::newRow("reconnect off") << "AutoReconnect"
                                       << "0"
                                       << "0";
        QTest::newRow("smoothing off") << "SmoothScales"
                                       << "0"
                                       << "0";
        QTest::newRow("folder memory off") << "RememberDir"
                                           << "0"
                                           << "0";
        QTest::newRow("information on") << "AddUserInfo"
                                        << "1"
                                        << "1";
        QTest::newRow("statistics line on") << "ChartStatsLine"
                                            << "1"
                                            << "1";
        QTest::newRow("pressure test entries")
            << "HoldTestEntries"
            << "drop=0.5;percent=1;nominal=;average=0;checkpoints=6;coefficient="
            << "drop=0.5;percent=1;nominal=;average=0;checkpoints=6;coefficient=";
    }
    void keys() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, written);
        const QString path = NewStorePath();
        {
            QSettings in(path, QSettings::IniFormat);
            in.setValue(key, stored);
        }
        QSettings in(path, QSettings::IniFormat);
        TAppSettings s;
        QVERIFY(s.Load(in));
        QCOMPARE(Written(s, key), written);
        for (const auto& [other, text] : DefaultTexts)
            if (other != key) QVERIFY2(Written(s, other) == text, qPrintable(other));
        if (key != QLatin1String("LastSaveDir"))
            QCOMPARE(Written(s, QStringLiteral("LastSaveDir")), DocumentsFolder());
    }

    // An entry is read only when enabled (a ";" read as ","), and written only with
    // AddUserInfo, its name and value only when enabled: the store keeps the others.
    void informationEntries() {
        const QString path = NewStorePath();
        {
            QSettings in(path, QSettings::IniFormat);
            in.setValue("UserEnabled0", "1");
            in.setValue("UserName0", "Site;A");
            in.setValue("UserValue0", "Well 7");
            in.setValue("UserEnabled1", "0");
            in.setValue("UserName1", "ignored");
            in.setValue("UserEnabled2", "1"); // no name or value stored
        }
        TAppSettings s;
        {
            QSettings in(path, QSettings::IniFormat);
            QVERIFY(s.Load(in));
        }
        QCOMPARE(s.UserInfoLine(0), QStringLiteral("1;Site,A;Well 7"));
        QCOMPARE(s.UserInfo[1].Name, QStringLiteral("Batch No."));
        QCOMPARE(s.UserInfoLine(1), QStringLiteral("0;Name;Value"));
        QCOMPARE(s.UserInfoLine(2), QStringLiteral("1;Name2;Value2"));
        QCOMPARE(s.UserInfoLine(5), QString());

        s.UserInfo[0].Name = QStringLiteral("Changed");
        {
            QSettings out(path, QSettings::IniFormat);
            QVERIFY(s.Save(out));
        }
        QCOMPARE(QSettings(path, QSettings::IniFormat).value("UserName0").toString(),
                 QStringLiteral("Site;A")); // AddUserInfo off: as stored
        s.AddUserInfo = true;
        {
            QSettings out(path, QSettings::IniFormat);
            QVERIFY(s.Save(out));
        }
        QSettings back(path, QSettings::IniFormat);
        QCOMPARE(back.value("UserName0").toString(), QStringLiteral("Changed"));
        QCOMPARE(back.value("UserEnabled1").toString(), QStringLiteral("0"));
        QCOMPARE(back.value("UserName1").toString(), QStringLiteral("ignored"));
        TAppSettings again;
        QVERIFY(again.Load(back));
        QVERIFY(again == s);
    }

    // A store that cannot be read gives the defaults and leaves the entries.
    void unreadableStore() {
        // A folder where the file belongs: no one reads it, root neither.
        const QString folder = NewStorePath();
        QVERIFY(QDir().mkdir(folder));
        QSettings in(folder, QSettings::IniFormat);
        QCOMPARE(in.status(), QSettings::AccessError);
        TAppSettings s;
        s.LastCom = 9;
        s.UserInfo[3] = {true, QStringLiteral("Kept"), QStringLiteral("As is")};
        QVERIFY(!s.Load(in));
        QCOMPARE(s.LastCom, -1);
        QCOMPARE(s.UserInfoLine(3), QStringLiteral("1;Kept;As is"));
    }
    // A store that cannot be written is reported and left as it was: a read-only file, or
    // for root, who may write that, a folder that takes no file.
    void unwritableStore() {
        TAppSettings s;
        s.LastCom = 5;
        if (::geteuid() == 0) {
            const QString proc = QStringLiteral("/proc/tarvo-settings.ini");
            QSettings out(proc, QSettings::IniFormat);
            QVERIFY(!s.Save(out));
            QVERIFY(!QFile::exists(proc));
            return;
        }
        const QString readOnly = NewStorePath();
        {
            QSettings old(readOnly, QSettings::IniFormat);
            old.setValue("LastComPort", "2");
        }
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner));
        QSettings out(readOnly, QSettings::IniFormat);
        QVERIFY(!s.Save(out));
        QCOMPARE(QSettings(readOnly, QSettings::IniFormat).value("LastComPort").toString(),
                 QStringLiteral("2"));
    }

    // The recent list: the latest first, a file once however it is named, at most eight.
    void recentFiles_data() {
        QTest::addColumn<QStringList>("added"); // in the order opened or saved
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("latest first")
            << QStringList{"/d/a.tvl", "/d/b.tvl"} << QStringList{"/d/b.tvl", "/d/a.tvl"};
        QTest::newRow("again moves to the front")
            << QStringList{"/d/a.tvl", "/d/b.tvl", "/d/c.tvl", "/d/a.tvl"}
            << QStringList{"/d/a.tvl", "/d/c.tvl", "/d/b.tvl"};
        QTest::newRow("one file under two names")
            << QStringList{"/d/x/../a.tvl", "/d/b.tvl", "/d/./a.tvl"}
            << QStringList{"/d/a.tvl", "/d/b.tvl"};
        QStringList ten, lastEight;
        for (int i = 0; i < 10; ++i)
            ten << QStringLiteral("/d/%1.tvl").arg(i);
        for (int i = 9; i >= 2; --i)
            lastEight << QStringLiteral("/d/%1.tvl").arg(i);
        QTest::newRow("the oldest drop out beyond eight") << ten << lastEight;
        QTest::newRow("an empty name is no file")
            << QStringList{"/d/a.tvl", ""} << QStringList{"/d/a.tvl"};
    }
    void recentFiles() {
        QFETCH(QStringList, added);
        QFETCH(QStringList, listed);
        TAppSettings s;
        for (const QString& f : added)
            s.AddRecentFile(f);
        QCOMPARE(s.RecentFiles, listed);
        // The list comes back from the store as it was, and a shorter list leaves no old
        // entries behind.
        const QString path = NewStorePath();
        {
            QSettings out(path, QSettings::IniFormat);
            TAppSettings longer;
            for (int i = 0; i < 8; ++i)
                longer.AddRecentFile(QStringLiteral("/old/%1.tvl").arg(i));
            QVERIFY(longer.Save(out));
            QVERIFY(s.Save(out));
        }
        QSettings in(path, QSettings::IniFormat);
        TAppSettings back;
        QVERIFY(back.Load(in));
        QCOMPARE(back.RecentFiles, listed);
        QVERIFY(back == s);
    }

    void removeRecentFile() {
        TAppSettings s;
        for (const char* f : {"/d/a.tvl", "/d/b.tvl", "/d/c.tvl"})
            s.AddRecentFile(QString::fromLatin1(f));
        s.RemoveRecentFile(QStringLiteral("/d/x/../b.tvl"));
        QCOMPARE(s.RecentFiles, QStringList({"/d/c.tvl", "/d/a.tvl"}));
        s.RemoveRecentFile(QStringLiteral("/d/none.tvl"));
        QCOMPARE(s.RecentFiles.size(), 2);
        // A dialog's Cancel leaves the list alone: it is not the dialog's.
        TAppSettings snapshot;
        s.RestoreFrom(snapshot);
        QCOMPARE(s.RecentFiles.size(), 2);
    }

    // The statistics line's key is there only while the line is on: turned off again, the
    // store is as it was before.
    void statsLineKeyOnlyWhenOn() {
        const QString path = NewStorePath();
        TAppSettings s;
        QVERIFY(!s.StatsLine);
        s.StatsLine = true;
        {
            QSettings out(path, QSettings::IniFormat);
            QVERIFY(s.Save(out));
        }
        QSettings store(path, QSettings::IniFormat);
        TAppSettings loaded;
        QVERIFY(loaded.Load(store));
        QVERIFY(loaded.StatsLine);
        loaded.StatsLine = false;
        QVERIFY(loaded.Save(store));
        QVERIFY(!QSettings(path, QSettings::IniFormat).contains("ChartStatsLine"));
    }

    // The chart's limits as the store holds them: a locale-free number each, the key only
    // while the limit is set; what does not read as a number, or a high limit below its low
    // one, sets none.
    void limits_data() {
        QTest::addColumn<QStringList>("stored"); // PressHigh, PressLow, TempHigh, TempLow
        QTest::addColumn<QString>("expected");   // as Text() below shows the loaded limits
        QTest::newRow("none") << QStringList{"", "", "", ""} << "-/- -/-";
        QTest::newRow("all") << QStringList{"6.25", "-0.5", "85", "-40"} << "6.25/-0.5 85/-40";
        QTest::newRow("high only") << QStringList{"1e-3", "", "", "20"} << "0.001/- -/20";
        QTest::newRow("equal") << QStringList{"3", "3", "", ""} << "3/3 -/-";
        QTest::newRow("not a number") << QStringList{"6,5", "x", "inf", ""} << "-/- -/-";
        QTest::newRow("high below low") << QStringList{"1", "2", "30", "10"} << "-/- 30/10";
    }
    void limits() {
        QFETCH(QStringList, stored);
        QFETCH(QString, expected);
        const QStringList keys = {"ChartPressLimitHigh", "ChartPressLimitLow", "ChartTempLimitHigh",
                                  "ChartTempLimitLow"};
        const QString path = NewStorePath();
        {
            QSettings in(path, QSettings::IniFormat);
            for (int i = 0; i < keys.size(); ++i)
                if (!stored[i].isEmpty()) in.setValue(keys[i], stored[i]);
        }
        const auto text = [](const TAppSettings& S) {
            const auto one = [](bool Has, double V) {
                return Has ? QString::number(V) : QStringLiteral("-");
            };
            return one(S.PressLimits.HasHigh, S.PressLimits.High) + u'/' +
                   one(S.PressLimits.HasLow, S.PressLimits.Low) + u' ' +
                   one(S.TempLimits.HasHigh, S.TempLimits.High) + u'/' +
                   one(S.TempLimits.HasLow, S.TempLimits.Low);
        };
        TAppSettings loaded;
        QVERIFY(loaded.Load(QSettings(path, QSettings::IniFormat)));
        QCOMPARE(text(loaded), expected);
        QCOMPARE(loaded.PressLimitUnit, 0); // bar unless stored
        loaded.PressLimitUnit = 1;          // mbar
        loaded.TempLimitUnit = 2;           // K
        // Written and read again, the limits are the same; a limit not set leaves no key, nor
        // does the unit of a measurand without limits.
        const QString again = NewStorePath();
        {
            QSettings out(again, QSettings::IniFormat);
            QVERIFY(loaded.Save(out));
        }
        QSettings back(again, QSettings::IniFormat);
        TAppSettings reloaded;
        QVERIFY(reloaded.Load(back));
        const bool press = loaded.PressLimits.HasHigh || loaded.PressLimits.HasLow;
        const bool temp = loaded.TempLimits.HasHigh || loaded.TempLimits.HasLow;
        QCOMPARE(text(reloaded), text(loaded));
        if (press && temp) QVERIFY(reloaded == loaded);
        QCOMPARE(back.contains(keys[0]), loaded.PressLimits.HasHigh);
        QCOMPARE(back.contains(keys[3]), loaded.TempLimits.HasLow);
        QCOMPARE(back.contains("ChartPressLimitUnit"), press);
        QCOMPARE(back.contains("ChartTempLimitUnit"), temp);
        QCOMPARE(reloaded.PressLimitUnit, press ? 1 : 0);
        QCOMPARE(reloaded.TempLimitUnit, temp ? 2 : 0);
    }

    // Cancel takes back every value that the dialog edits but the folder; the last port,
    // folder, live rate and entries stay as they are now.
    void restoreFrom() {
        TAppSettings snapshot;
        TAppSettings s = snapshot;
        s.LastCom = 4;
        s.LastDir = QStringLiteral("/elsewhere/");
        s.MeasFreq = 50;
        s.TempColor = 1;
        s.PressColor = 2;
        s.SmoothScales = false;
        s.StatsLine = true;
        s.PrintResolution = 0;
        s.DoComLog = true;
        s.AutoReconnect = false;
        s.RememberDir = false;
        s.AddUserInfo = true;
        s.ClipboardFormat = ptMetafile;
        s.PressLimits = TLimits{true, true, 6.5, 1};
        s.TempLimits.HasLow = true;
        s.UserInfo[0].Enabled = true;
        TAppSettings expected = snapshot;
        expected.LastCom = 4;
        expected.LastDir = QStringLiteral("/elsewhere/");
        expected.MeasFreq = 50;
        expected.UserInfo[0].Enabled = true;
        s.RestoreFrom(snapshot);
        QVERIFY(s == expected);
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "test_appsettings.moc"
