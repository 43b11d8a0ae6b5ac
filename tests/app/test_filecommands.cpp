// SPDX-License-Identifier: GPL-3.0-or-later
// The file commands on their own, against a window stand-in that records what it is asked.
#include "ScriptedDialogs.h"
#include "app/FileCommands.h"
#include "app/SettingsForm.h"
#include "device/DeviceOps.h"
#include "protocol/Tarvo.h"
#include "support/ScriptedResponder.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
class TFakeHost : public IFileHost {
public:
    explicit TFakeHost(TTarvo& Tarvo) : fTarvo(Tarvo) {}
    TAppState& State() override { return fState; }
    std::uint8_t Flags() const { return fState.Flags(); }
    int GetIndex() const override { return Index; }
    int SelectedFile() const override { return Selected; }
    void SelectFile(int I) override { Calls << QStringLiteral("Select %1").arg(I); }
    void updateFileView() override {
        Calls << QStringLiteral("List %1").arg(fTarvo.LoadedFileCount());
    }
    void UpdateControls() override { Calls << QStringLiteral("Controls"); }
    void Clear() override {
        // What the view would still show at this moment.
        Calls << QStringLiteral("Clear %1").arg(fTarvo.LoadedFileCount());
        fTarvo.Clear();
    }
    void CloseConnection() override { Calls << QStringLiteral("Close"); }
    void ShowNoLogfiles() override {
        Calls << QStringLiteral("NoLogfiles %1").arg(fTarvo.GetFile(0)->Count());
    }

    int Index = -1;
    int Selected = -1;
    QStringList Calls;

private:
    TTarvo& fTarvo;
    TAppState fState{[this] { Calls << QStringLiteral("Switch"); }};
};
} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT
    QTemporaryDir fTemp;

    QString MakeFile(const QString& Name, int Count) {
        TTarvo t;
        for (int i = 0; i < Count; ++i) {
            TLogfile& f = *t.GetFile(i);
            f.SetMeasurands(0);
            f.SetSensorSerialNo(7000 + i);
            for (int k = 0; k < 4; ++k)
                f.AddData(std::uint16_t(6554 + k));
        }
        t.SetLoadedFileCount(std::uint8_t(Count));
        const QString path = fTemp.filePath(Name);
        if (t.SaveToFile(0, true, path) != frOk) qFatal("cannot write the test file");
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(fTemp.isValid());
        IsolateWindowEnvironment(fTemp);
    }

    // Open: question first, then the connection ends and everything held goes before the
    // read, and the window is told to show what was read.
    void openOrder() {
        TTarvo tarvo;
        TAppSettings settings;
        TFakeHost host(tarvo);
        TFileCommands files(host, tarvo, settings);
        ScriptedDialogs dialogs;
        ScriptedResponder messages;
        const QString file = MakeFile(QStringLiteral("three.tvl"), 3);
        dialogs.Expect(QStringLiteral("Open TarvoView file"), file);
        files.Open();
        QCOMPARE(host.Calls, QStringList({"Close", "Clear 0", "Controls", "Switch", "List 3"}));
        QCOMPARE(host.Flags(), std::uint8_t(asLogData | asHasLogger));
        // An exchange running: nothing is asked, nothing opened.
        host.Calls.clear();
        host.State().Change(asBusy);
        host.Calls.clear();
        files.Open();
        QVERIFY(host.Calls.isEmpty());
    }

    // Delete: a slot removed while others stay; the last one only after the warning, and
    // the view is told to show nothing once the slots are empty.
    void deleteTellsTheView() {
        TTarvo tarvo;
        TAppSettings settings;
        TFakeHost host(tarvo);
        TFileCommands files(host, tarvo, settings);
        QCOMPARE(tarvo.ReadFromFile(MakeFile(QStringLiteral("two.tvl"), 2)), frOk);
        host.State().Change(asLogData | asHasLogger);
        host.Calls.clear();
        ScriptedResponder messages;
        files.Delete(); // nothing selected: nothing deleted
        QCOMPARE(int(tarvo.LoadedFileCount()), 2);
        host.Selected = 0;
        files.Delete();
        QCOMPARE(host.Calls, QStringList({"List 1", "Select 0"}));
        QCOMPARE(tarvo.GetFile(0)->SensorSerialNo(), 7001);
        host.Calls.clear();
        messages.Expect(mtWarning, QStringLiteral("If all Logfiles are deleted"), mbYes);
        files.Delete();
        QCOMPARE(host.Calls, QStringList({"NoLogfiles 0", "Switch"}));
        QCOMPARE(host.Flags(), std::uint8_t(asHasLogger));
        QCOMPARE(int(tarvo.LoadedFileCount()), 0);
    }

    // Save File without a list selection writes the only data then held, the live logfile.
    void saveWithoutSelectionWritesTheLiveLogfile() {
        TTarvo tarvo;
        TAppSettings settings;
        TFakeHost host(tarvo);
        TFileCommands files(host, tarvo, settings);
        tarvo.LiveData().SetMeasurands(2);
        for (int k = 0; k < 6; ++k)
            tarvo.LiveData().AddData(std::uint16_t(6554 + k));
        ScriptedDialogs dialogs;
        const QString out = fTemp.filePath(QStringLiteral("live.tvl"));
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), out);
        QVERIFY(files.SaveLogdata(false));
        TTarvo check;
        QCOMPARE(check.ReadFromFile(out), frOk);
        QCOMPARE(int(check.LoadedFileCount()), 1);
        QCOMPARE(check.GetFile(0)->Count(), 6);
        QCOMPARE(files.SaveName(), out);
    }

    // The save dialog's filters in Qt's form, and the extension a name typed without one
    // gets from the chosen entry: one type gives its extension, several keep the default.
    void filters() {
        const QString qt = QtFilterString(
            QStringLiteral("All pictures (*.bmp;*.png)|*.bmp;*.png|PNG pictures (*.png)|*.png"));
        const QStringList entries = qt.split(QStringLiteral(";;"));
        QCOMPARE(entries, QStringList({QStringLiteral("All pictures (*.bmp *.BMP *.png *.PNG)"),
                                       QStringLiteral("PNG pictures (*.png *.PNG)")}));
        QCOMPARE(FilterSuffix(entries[0]), QString());
        QCOMPARE(FilterSuffix(entries[1]), QStringLiteral("png"));
        QCOMPARE(FilterSuffix(QStringLiteral("Any file (*)")), QString());
        QCOMPARE(FilterSuffix(QStringLiteral("Logfiles (*.tvl)")), QStringLiteral("tvl"));
    }
};

QTEST_MAIN(TestFileCommands)
#include "test_filecommands.moc"
