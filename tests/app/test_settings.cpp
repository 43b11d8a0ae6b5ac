// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store and the settings dialog.
#include "ScriptedDialogs.h"
#include "app/Controls.h"
#include "app/SettingsForm.h"
#include "protocol/DateTime.h"
#include "serial/ComLog.h"
#include "support/ScriptedResponder.h"
#include "support/TestLocale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>

#include <sys/stat.h>
#include <unistd.h>

// Each slot checks one side of TSettingsForm: loading and saving the string-valued store, the
// snapshot taken when the dialog is shown, the per-row user entries, the communication log folder
// and the zoom checks.
class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir fTemp;

    // Each call builds a store under the same organisation and application keys, so the values a
    // test writes here are the ones LoadDefaults and SaveDefaults read and write.
    static QSettings Store() {
        return QSettings(QStringLiteral("QUENOR"), QStringLiteral("TarvoView"));
    }
    // Stops the whole run with the control's name when a lookup fails, so a renamed control shows
    // up as that name rather than as a null pointer.
    template <typename T> static T* Find(QObject& Parent, const char* Name) {
        T* w = Parent.findChild<T*>(QString::fromLatin1(Name));
        if (!w) qFatal("no control %s", Name);
        return w;
    }

private slots:
    void initTestCase() {
        QVERIFY(fTemp.isValid());
        // The store lives in the test's own folder, never in the user's settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, fTemp.path());
        // Both formats are redirected, so the store stays in the temporary folder whichever format
        // ends up being used.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, fTemp.path());
    }
    // Each slot starts from an empty store; firstStartDefaults depends on this to see the built-in
    // values.
    void init() { Store().clear(); }

    void firstStartDefaults() {
        TSettingsForm f;
        f.LoadDefaults();
        QCOMPARE(f.LastCom(), -1);
        QCOMPARE(f.MeasFreq(), 500);
        QCOMPARE(f.PressColor(), 16711680); // blue
        QCOMPARE(f.TempColor(), 255);       // red
        QCOMPARE(f.PrintResolution(), 25);
        QCOMPARE(f.ClipboardFormat(), ptBitmap);
        QVERIFY(!f.DoComLog());
        QVERIFY(f.SmoothScales());
        QVERIFY(f.RememberDir());
        QVERIFY(!f.AddUserInfo());
        QCOMPARE(f.LastDir(), DocumentsFolder());
        // PrepareShow copies the object's values into the controls; before it, only the getters
        // are checked.
        f.PrepareShow();
        QCOMPARE(Find<QSlider>(f, "PrintDetailBar")->value(), 25);
        QCOMPARE(Find<QComboBox>(f, "ColorsPress")->currentText(), QStringLiteral("Blue"));
        QCOMPARE(Find<QComboBox>(f, "ColorsTemp")->currentText(), QStringLiteral("Red"));
        QCOMPARE(Find<TRadioGroup>(f, "ClipboardSelect")->ItemIndex(), 0);
        // A user entry reads as "enabled;name;value"; with nothing stored, row 0 is off and shows
        // the generic texts.
        QCOMPARE(f.GetUserInfo(0), QStringLiteral("0;Name;Value"));
    }

    void valuesAreStringsAndFallBack() {
        {
            QSettings s = Store();
            s.setValue("LastComPort", "12");
            s.setValue("MeasFrequency", "abc"); // not a decimal integer: the default
            s.setValue("ComLog", "7");          // any non-zero integer is true
            s.setValue("SmoothScales", "0");
            s.setValue("ClipboardFormat", "1");
            s.setValue("UserEnabled1", "1");
            s.setValue("UserName1", "Batch");
            s.setValue("UserEnabled2", "0");
            s.setValue("UserName2", "ignored"); // rows not ticked keep their texts
        }
        TSettingsForm f;
        f.LoadDefaults();
        QCOMPARE(f.LastCom(), 12);
        QCOMPARE(f.MeasFreq(), 500);
        QVERIFY(f.DoComLog());
        QVERIFY(!f.SmoothScales());
        QCOMPARE(f.ClipboardFormat(), ptMetafile);
        // UserValue1 is not stored, so the enabled row reports "Value1" next to the stored name.
        QCOMPARE(f.GetUserInfo(1), QStringLiteral("1;Batch;Value1"));
        // A row that is not ticked reports the generic triple, and its edit keeps the built-in
        // "Job No." rather than the stored "ignored".
        QCOMPARE(f.GetUserInfo(2), QStringLiteral("0;Name;Value"));
        QCOMPARE(Find<QLineEdit>(f, "Name2")->text(), QStringLiteral("Job No."));

        f.SetMeasFreq(2000);
        // Every value is written back as a decimal string: the true ComLog as "1", and the
        // untouched PressColor as its number.
        f.SaveDefaults();
        QSettings s = Store();
        QCOMPARE(s.value("MeasFrequency").toString(), QStringLiteral("2000"));
        QCOMPARE(s.value("ComLog").toString(), QStringLiteral("1"));
        QCOMPARE(s.value("PressColor").toString(), QStringLiteral("16711680"));
    }

    void userRowsWrittenOnlyWithAddUserInfo() {
        {
            QSettings s = Store();
            s.setValue("UserEnabled0", "1");
            s.setValue("UserName0", "Stored");
        }
        TSettingsForm f;
        f.LoadDefaults();
        Find<QLineEdit>(f, "Name0")->setText(QStringLiteral("Changed"));
        f.SaveDefaults(); // AddUserInfo off: the rows stay as stored
        QCOMPARE(Store().value("UserName0").toString(), QStringLiteral("Stored"));

        // The check box is only clicked after PrepareShow, which fills the controls from the
        // loaded object.
        f.PrepareShow();
        Find<QCheckBox>(f, "AddInfoCheck")->click();
        QVERIFY(f.AddUserInfo());
        QVERIFY(Find<QLineEdit>(f, "Name0")->isEnabled());
        QVERIFY(!Find<QLineEdit>(f, "Name1")->isEnabled()); // its row is not ticked
        f.SaveDefaults();
        QCOMPARE(Store().value("UserName0").toString(), QStringLiteral("Changed"));
        // A row that is not ticked gets only its "0" flag written; its name key stays absent.
        QCOMPARE(Store().value("UserEnabled1").toString(), QStringLiteral("0"));
        QVERIFY(!Store().contains("UserName1"));
    }

    void cancelRestoresTheSnapshot() {
        TSettingsForm f;
        f.LoadDefaults();
        // RestoreSettings returns to the values held at this call, not to what is in the store.
        f.PrepareShow();
        Find<QComboBox>(f, "ColorsPress")->setCurrentIndex(2);
        // setCurrentIndex does not emit activated in Qt, so the signal is sent by hand to run the
        // form's handler.
        emit Find<QComboBox>(f, "ColorsPress")->activated(2);
        QCOMPARE(f.PressColor(), 0x008000); // green
        Find<QCheckBox>(f, "SmoothCheck")->click();
        Find<QCheckBox>(f, "ComLogCheck")->click();
        Find<QSlider>(f, "PrintDetailBar")->setValue(50);
        // The checked pairs fit slider = 50 − resolution: slider 25 gives 25, slider 40 gives 10,
        // and slider 50 gives 0.
        QCOMPARE(f.PrintResolution(), 0);
        Find<QCheckBox>(f, "RememberDirCheck")->click();
        // The scripted dialog answers the directory request with the test folder, which becomes
        // LastDir.
        ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Select a directory"), fTemp.path());
        Find<QPushButton>(f, "ChangeDirButton")->click();
        QCOMPARE(f.LastDir(), fTemp.path());
        f.RestoreSettings();
        QCOMPARE(f.PressColor(), 16711680);
        QVERIFY(f.SmoothScales());
        QVERIFY(!f.DoComLog());
        QCOMPARE(f.PrintResolution(), 25);
        QVERIFY(f.RememberDir());
        QCOMPARE(f.LastDir(), fTemp.path()); // never restored
    }

    // The dialog shows the settings object as it stands at each showing, and every control
    // writes into it at once, the default entries included.
    void dialogShowsAndEditsTheObject() {
        TSettingsForm f;
        // Fields are set on the object directly; PrepareShow then has to carry them into the
        // controls.
        TAppSettings& s = f.Settings();
        s.PressColor = 0x008000; // green
        s.ClipboardFormat = ptMetafile;
        s.PrintResolution = 10;
        s.AutoReconnect = false;
        s.AddUserInfo = true;
        s.UserInfo[1] = {true, QStringLiteral("Site"), QStringLiteral("Well")};
        f.PrepareShow();
        QCOMPARE(Find<QComboBox>(f, "ColorsPress")->currentText(), QStringLiteral("Green"));
        QCOMPARE(Find<TRadioGroup>(f, "ClipboardSelect")->ItemIndex(), 1);
        // PrintResolution 10 shows as slider 40, by the same 50 − resolution mapping.
        QCOMPARE(Find<QSlider>(f, "PrintDetailBar")->value(), 40);
        QVERIFY(!Find<QCheckBox>(f, "ReconnectCheck")->isChecked());
        QVERIFY(Find<QCheckBox>(f, "Enabled1")->isChecked());
        QCOMPARE(Find<QLineEdit>(f, "Name1")->text(), QStringLiteral("Site"));
        QVERIFY(Find<QLineEdit>(f, "Value1")->isEnabled());

        Find<QLineEdit>(f, "Value1")->setText(QStringLiteral("Well 9"));
        QCOMPARE(f.GetUserInfo(1), QStringLiteral("1;Site;Well 9"));
        Find<TRadioGroup>(f, "ClipboardSelect")->Button(0)->click();
        Find<QCheckBox>(f, "ReconnectCheck")->click();
        QCOMPARE(s.ClipboardFormat, ptBitmap);
        QVERIFY(s.AutoReconnect);
        Find<QCheckBox>(f, "Enabled1")->click();
        QVERIFY(!s.UserInfo[1].Enabled);
        // After unticking, the row reports the generic triple, while the object still keeps the
        // "Well 9" typed before.
        QCOMPARE(f.GetUserInfo(1), QStringLiteral("0;Name;Value"));
        // Cancel takes back the values of this showing; the entries are never taken back.
        f.RestoreSettings();
        QCOMPARE(s.ClipboardFormat, ptMetafile);
        QVERIFY(!s.AutoReconnect);
        QCOMPARE(s.UserInfo[1].Value, QStringLiteral("Well 9"));
        QVERIFY(!s.UserInfo[1].Enabled);
    }

    void showComLogOpensTheChosenFile_data() {
        QTest::addColumn<QString>("before"); // what stands where the log folder belongs
        // Each row names what stands at the log folder's path before the button is clicked.
        QTest::newRow("nothing: created private") << "none";
        QTest::newRow("own folder open to all: narrowed") << "open";
        QTest::newRow("another user's folder: refused") << "foreign";
        QTest::newRow("symbolic link: refused") << "link";
    }
    void showComLogOpensTheChosenFile() {
        QFETCH(QString, before);
        // TMPDIR is pointed at the test folder before ComLogFolder is asked, so the folder each
        // row builds is expected to lie inside it.
        qputenv("TMPDIR", QFile::encodeName(fTemp.path()));
        const QString folder = ComLogFolder();
        // A symbolic link left by the "link" row is removed as a file first, before any directory
        // at that path is removed.
        QFile::remove(folder); // a link of an earlier row
        QDir(folder).removeRecursively();
        if (before == QLatin1String("open") || before == QLatin1String("foreign")) {
            QVERIFY(QDir().mkdir(folder));
            // Mode 0777 leaves the folder open to everyone; the "open" row expects the button to
            // narrow it to 0700.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        }
        if (before == QLatin1String("foreign")) {
            // Only root can change a folder's owner, so without root this row is skipped rather
            // than failed.
            if (::geteuid() != 0) QSKIP("giving a folder to another user needs root");
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        }
        if (before == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(fTemp.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(fTemp.filePath(QStringLiteral("elsewhere")), folder));
        }
        TSettingsForm f;
        ScriptedDialogs dialogs;
        ScriptedResponder messages;
        const bool refused = before == QLatin1String("foreign") || before == QLatin1String("link");
        if (refused) {
            // The form is expected to log a warning containing "refused"; ignoreMessage keeps it
            // out of the output and fails the row if it never appears.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused")));
            messages.Expect(mtError,
                            QStringLiteral("Cannot open the communication log folder ") + folder);
            Find<QPushButton>(f, "ShowComLogBtn")->click();
            QVERIFY(dialogs.Requests.isEmpty()); // no dialog in a folder that is not ours
            return;
        }
        // The scripted dialog returns this path as the chosen log; the file is not created.
        const QString log = fTemp.filePath(QStringLiteral("TVC1.txt"));
        dialogs.Expect(QStringLiteral("Open Com Log"), log);
        Find<QPushButton>(f, "ShowComLogBtn")->click();
        // The filter is passed in "description|pattern" form.
        QCOMPARE(dialogs.Requests.first().Filter, QStringLiteral("Textfiles (*.txt)|*.TXT"));
        QCOMPARE(dialogs.Requests.first().Directory, folder);
        struct stat info;
        QVERIFY(::lstat(QFile::encodeName(folder).constData(), &info) == 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 07777, mode_t(0700)); // private, also when it was open
        // Opened records each file handed on to be opened once the dialog returns it.
        QCOMPARE(dialogs.Opened, QStringList{log});
        // No program for text files: the user is told which file it was.
        dialogs.OpenResult = false;
        dialogs.Expect(QStringLiteral("Open Com Log"), log);
        messages.Expect(mtInformation, QStringLiteral("No program was found to open ") + log);
        Find<QPushButton>(f, "ShowComLogBtn")->click();
    }

    // An entry stored with a ";" by an earlier version reads with "," instead.
    void storedSemicolonsAreReplaced() {
        {
            QSettings s = Store();
            s.setValue("UserEnabled0", "1");
            s.setValue("UserName0", "a;b");
            s.setValue("UserValue0", ";x;");
        }
        TSettingsForm f;
        f.LoadDefaults();
        // Each stored ";" becomes ",", the leading and trailing ones included.
        QCOMPARE(Find<QLineEdit>(f, "Name0")->text(), QStringLiteral("a,b"));
        QCOMPARE(Find<QLineEdit>(f, "Value0")->text(), QStringLiteral(",x,"));
    }

    // The default entries are joined by ";" into each new logfile's entries: a ";" in a name
    // or value would split them, so the edits refuse it with a warning.
    void userRowsRefuseSemicolons() {
        TSettingsForm f;
        f.LoadDefaults();
        f.PrepareShow();
        QLineEdit* name = Find<QLineEdit>(f, "Name0");
        QLineEdit* value = Find<QLineEdit>(f, "Value2");
        // Only boxes that are still unchecked are clicked, since a click on a ticked box would
        // untick it and disable its row.
        for (const char* box : {"AddInfoCheck", "Enabled0", "Enabled2"})
            if (!Find<QCheckBox>(f, box)->isChecked()) Find<QCheckBox>(f, box)->click();
        QVERIFY(name->isEnabled() && value->isEnabled());
        name->setText(QStringLiteral("Site"));
        value->setText(QStringLiteral("Well"));
        ScriptedResponder messages;
        messages.Expect(mtWarning,
                        QStringLiteral("A \";\" cannot be stored in the name of entry 1."));
        messages.Expect(mtWarning, QStringLiteral("the value of entry 3"));
        // Each typed ";" is refused with one warning while the other keys go through, so ";x"
        // leaves "Sitex" and ";" leaves "Well" unchanged.
        QTest::keyClicks(name, QStringLiteral(";x"));
        QTest::keyClicks(value, QStringLiteral(";"));
        QCOMPARE(name->text(), QStringLiteral("Sitex"));
        QCOMPARE(value->text(), QStringLiteral("Well"));
    }

    void zoomChecks_data() {
        QTest::addColumn<QString>("pmin");
        QTest::addColumn<QString>("pmax");
        // The end time is 10:00 plus this many minutes on the start date; 60 gives 11:00, the end
        // of the zoom set up in zoomChecks.
        QTest::addColumn<int>("endMinutes"); // end time relative to the start
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("checkForm");
        // Under the de_DE locale set in zoomChecks, "," is the decimal sign, so "1,5" is accepted
        // and the row "max not a number" expects "1.5" to be refused.
        QTest::newRow("valid") << "1,5"
                               << "2" << 60 << QString() << true;
        QTest::newRow("equal pressures") << "2"
                                         << "2" << 60 << QString() << true;
        QTest::newRow("min not a number")
            << "x"
            << "2" << 60 << "x is not a valid floating-point number" << false;
        QTest::newRow("min nan") << "nan"
                                 << "2" << 60 << "nan is not a valid floating-point number"
                                 << false;
        QTest::newRow("max inf") << "1"
                                 << "inf" << 60 << "inf is not a valid floating-point number"
                                 << false;
        QTest::newRow("max not a number")
            << "1"
            << "1.5" << 60 << "1.5 is not a valid floating-point number" << false;
        QTest::newRow("max below min")
            << "3"
            << "2" << 60 << "Minimum Value must be less than Maximum Value " << false;
        // Equal times are refused when the zoom is applied, but CheckForm still passes them, so
        // this row expects true from it.
        QTest::newRow("equal times")
            << "1"
            << "2" << 0 << "Start Time must be earlier than End Time" << true;
        QTest::newRow("end before start")
            << "1"
            << "2" << -5 << "Start Time must be earlier than End Time" << false;
    }
    void zoomChecks() {
        QFETCH(QString, pmin);
        QFETCH(QString, pmax);
        QFETCH(int, endMinutes);
        QFETCH(QString, message);
        QFETCH(bool, checkForm);
        LocaleScope locale("de_DE");
        TSettingsForm f;
        TZoom z;
        z.SetPressMin(0);
        z.SetPressMax(10);
        // TDateTime counts in days, so adding 1.0 / 24 makes the end one hour after the start.
        TDateTime start = 0;
        QVERIFY(TryEncodeDateTime({2024, 3, 1, 10, 0, 0, 0}, start));
        z.SetTimeMin(start);
        z.SetTimeMax(start + 1.0 / 24);
        f.SetZoom(z);
        QCOMPARE(Find<QLineEdit>(f, "PressMax")->text(), QStringLiteral("10"));
        // The temperature limits are never set on z, so their edits show "NA" and stay disabled.
        QCOMPARE(Find<QLineEdit>(f, "TempMin")->text(), QStringLiteral("NA")); // unset
        QVERIFY(!Find<QLineEdit>(f, "TempMin")->isEnabled());
        Find<QLineEdit>(f, "PressMin")->setText(pmin);
        Find<QLineEdit>(f, "PressMax")->setText(pmax);
        Find<QTimeEdit>(f, "TimeMax")->setTime(QTime(10, 0).addSecs(60 * endMinutes));
        Find<QDateEdit>(f, "DateMax")->setDate(QDate(2024, 3, 1));
        int applied = 0;
        // OnApply is counted so each row can check that the zoom was applied once when valid and
        // never when refused.
        f.OnApply = [&applied] { ++applied; };
        {
            ScriptedResponder messages;
            if (!message.isEmpty()) messages.Expect(mtError, message);
            Find<QPushButton>(f, "Button1")->click();
            // Exactly one error is expected for a refused row and none for a valid one.
            QCOMPARE(messages.Texts(), message.isEmpty() ? QStringList() : QStringList{message});
        }
        QCOMPARE(applied, message.isEmpty() ? 1 : 0);
        // QLocale() is de_DE while the scope lives, so "1,5" reads as 1.5.
        if (message.isEmpty()) QCOMPARE(f.Zoom().PressMin(), QLocale().toDouble(pmin));
        ScriptedResponder messages;
        if (!checkForm) messages.Expect(mtError, message);
        // CheckForm reports its own error through a message, which is why another responder is set
        // up for the rows expected to fail.
        QCOMPARE(f.CheckForm(), checkForm);
    }

    void disabledZoomIsNotChecked() {
        TSettingsForm f;
        // DisableZoom fills the edits with "NA" and disables the whole zoom group.
        f.DisableZoom();
        QCOMPARE(Find<QLineEdit>(f, "PressMin")->text(), QStringLiteral("NA"));
        QVERIFY(!Find<QGroupBox>(f, "ZoomBox")->isEnabled());
        ScriptedResponder messages; // no message: "NA" is not validated
        QVERIFY(f.CheckForm());
    }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
