// SPDX-License-Identifier: GPL-3.0-or-later
// The file properties: the full list for each measurands code and pressure type, the five
// custom entries shown and written back, Cancel and OK, and Properties on a tool bar.
#include "logdata/Container.h"
#include "logdata/FileProperties.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "support/ScriptedResponder.h"
#include "support/TestLocale.h"
#include "view/FilePropForm.h"
#include "view/ModalDialog.h"

#ifdef TARVO_WITH_APP
#include "app/LogfileList.h"
#include "app/MainForm.h"
#include "app/ScriptedDialogs.h"
#include <QTreeWidget>
#endif

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <memory>

namespace {
// Slot 0: 0..10 bar, -40..85 °C, sensor 4711, one sample a second from 14.03.2026 09:05:07.
// The samples hold each quantity's lowest, highest and middle increment.
std::unique_ptr<TTarvo> MakeTarvo(int Measurands, int Presstype, bool Empty = false) {
    // Only slot 0 is filled; the caller gets sole ownership of the returned object, and every
    // other slot is left as the constructor made it.
    auto tarvo = std::make_unique<TTarvo>();
    TLogfile& f = *tarvo->GetFile(0);
    f.SetMeasurands(std::uint8_t(Measurands));
    f.SetPresstype(std::uint8_t(Presstype));
    f.SetPressunit(0);
    f.SetTempunit(0);
    f.SetPMIN(0);
    f.SetPMAX(10);
    f.SetTMIN(-40);
    f.SetTMAX(85);
    f.SetSensorSerialNo(4711);
    f.SetSamplerate(5); // 1000 ms
    TDateTime start = 0;
    TryEncodeDateTime({2026, 3, 14, 9, 5, 7, 0}, start);
    // The two lists run in step, so index i gives one point. Code 0 adds pressure only, code 1
    // temperature only, code 2 pressure then temperature for each point (six raw values), and any
    // other code, such as 3, adds pressure only (three raw values).
    const QList<int> press{6554, 58981, 32768}, temp{0, 65535, 32768};
    // With Empty set, no samples are added, so the count is 0 and the end time equals the start
    // time.
    if (!Empty) {
        for (int i = 0; i < 3; ++i) {
            if (Measurands != 1) f.AddData(std::uint16_t(press[i]));
            if (Measurands == 1 || Measurands == 2) f.AddData(std::uint16_t(temp[i]));
        }
    }
    f.SetStartTime(start);
    // The flag is cleared after all the setters, so a later Changed() reports only what the code
    // under test did.
    f.SetChanged(false);
    // Slot 0 is the only loaded logfile; okWritesAllFive raises the count to 2 to reach slot 1.
    tarvo->SetLoadedFileCount(1);
    return tarvo;
}

// Puts each key and value into one "key=value" string, so a whole property list compares in one
// QCOMPARE and a mismatch prints the line that differs.
QStringList Joined(const QList<TFileProperty>& Lines) {
    QStringList out;
    for (const TFileProperty& l : Lines)
        out << l.first + u'=' + l.second;
    return out;
}

// Reads the key (column 0) and value (column 1) of each table row into the same "key=value" form
// as Joined, so the dialog's list compares against the same expected data.
QStringList ListRows(const TFilePropForm& Form) {
    QStringList out;
    for (int r = 0; r < Form.FileValueList->rowCount(); ++r)
        out << Form.FileValueList->item(r, 0)->text() + u'=' +
                   Form.FileValueList->item(r, 1)->text();
    return out;
}

// Collects the stored text of every custom entry in slot order; the tests show this text as
// "enabled;name;value", e.g. "1;Operator;J. Smith".
QStringList Entries(const TLogfile& File) {
    QStringList out;
    for (int i = 0; i < FileInfoCount; ++i)
        out << File.GetFileInfo(i);
    return out;
}

// The text expected wherever a value cannot be given, e.g. statistics of an empty logfile or a
// quantity that is not recorded.
const QString Dashes = QStringLiteral("- - -");

// Plays the user's part in each showing of the properties dialog through the modal seam:
// the dialog is shown (without waiting) while Script works it. Any other dialog, or one
// without a script, fails the test.
class TPropsDialogs : public IModalResponder {
public:
    // Installs this object as the modal responder for its whole lifetime and keeps the one it
    // replaced; the destructor puts that one back, so nested responders unwind in reverse order.
    TPropsDialogs() : fPrevious(SetModalResponder(this)) {}
    ~TPropsDialogs() override { SetModalResponder(fPrevious); }
    std::function<void(TFilePropForm&)> Script;
    // The dialog is shown modelessly so the script can work its widgets directly; the value
    // returned stands in for what a modal exec() would give.
    int Run(QDialog& Dialog) override {
        auto* form = qobject_cast<TFilePropForm*>(&Dialog);
        // qFail records the failure but cannot leave Run, so Rejected is returned to send the
        // caller down its cancel path.
        if (!form || !Script) {
            QTest::qFail("unexpected dialog", __FILE__, __LINE__);
            return QDialog::Rejected;
        }
        // Rejected is preset, so a script that closes nothing, or only clicks Cancel, yields
        // Rejected; Accepted results only if the script's click accepts the dialog.
        Dialog.setResult(QDialog::Rejected);
        Dialog.show();
        Script(*form);
        // A dialog the script left open is rejected here, so the next showing starts hidden and
        // this showing still counts as cancelled.
        if (Dialog.isVisible()) Dialog.reject();
        return Dialog.result();
    }

private:
    IModalResponder* fPrevious;
};
} // namespace

// fProps lives as long as the test object, so the responder stays installed across every test
// function, including those that never show the dialog.
class TestFileProps : public QObject {
    Q_OBJECT
    TPropsDialogs fProps;
private slots:
    // Clears the previous test's script before each test, so a showing that a test did not plan
    // for fails as "unexpected dialog" rather than being answered.
    void init() { fProps.Script = nullptr; }
    void lines_data();
    void lines();
    void dialogShowsEntries();
    void cancelChangesNothing();
    void okWritesAllFive();
    void semicolonRefused_data();
    void semicolonRefused();
    void propsButton();
    void severalOneAfterAnother_data();
    void severalOneAfterAnother();
#ifdef TARVO_WITH_APP
    void mainWindowProperties();
#endif
    void look();
};

void TestFileProps::lines_data() {
    QTest::addColumn<int>("measurands");
    QTest::addColumn<int>("presstype");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QStringList>("expected");

    // The end times are the start plus one second per point: three single values end at 09:05:10,
    // six interleaved values (three points) also at 09:05:10, three values counted as interleaved
    // (one point) at 09:05:08, and none at 09:05:07.
    const QStringList head{"Sensor Serial no.=4711", "Start Time=14.03.2026 09:05:07",
                           "End Time=14.03.2026 09:05:10"};
    // The decimal commas come from the de_DE locale that lines() sets. Each mean is the middle of
    // its range because the samples are low, high and middle, e.g. (-40 + 85 + 22.5) / 3 = 22.5
    // °C.
    const QStringList pressStats{"Min. Pressure=0,000 bar", "Max. Pressure=10,000 bar",
                                 "Mean Pressure=5,000 bar"};
    const QStringList tempStats{"Min. Temperature=-40,0 \u00B0C", "Max. Temperature=85,0 \u00B0C",
                                "Mean Temperature=22,5 \u00B0C"};
    const QStringList noPress{"Min. Pressure=" + Dashes, "Max. Pressure=" + Dashes,
                              "Mean Pressure=" + Dashes};
    const QStringList noTemp{"Min. Temperature=" + Dashes, "Max. Temperature=" + Dashes,
                             "Mean Temperature=" + Dashes};
    const QString pRange = "Pressure Range=0,000 ... 10,000 bar";
    const QString tRange = "Temperature Range=-40,0 ... 85,0 \u00B0C";
    const QString rate = "Samplerate=1000 ms";

    // Builds the expected list for pressure-only data; an empty Type leaves out the "Pressure
    // Type" line, as row "unknown type" expects for code 7.
    auto pressureOnly = [&](const QString& Type) {
        QStringList l = head;
        l << "Measurands=Pressure only" << pRange;
        if (!Type.isEmpty()) l << "Pressure Type=" + Type;
        l << "Temperature Range=" + Dashes << rate << "No. of recorded Values=3";
        return l + pressStats + noTemp;
    };
    QTest::newRow("pressure, relative") << 0 << 0 << false << pressureOnly("Relative");
    QTest::newRow("pressure, absolute") << 0 << 1 << false << pressureOnly("Absolute");
    QTest::newRow("pressure, differential") << 0 << 3 << false << pressureOnly("Differential");
    QTest::newRow("pressure, unknown type: no type line") << 0 << 7 << false << pressureOnly("");
    // Tared: the range is read 1 bar lower (a top of 9 shows 4 decimals) and the values a
    // further atmosphere lower.
    QTest::newRow("pressure, absolute tared")
        << 0 << 2 << false
        << head +
               QStringList{"Measurands=Pressure only",
                           "Pressure Range=-1,0000 ... 9,0000 bar",
                           "Pressure Type=Absolut (tared)",
                           "Temperature Range=" + Dashes,
                           rate,
                           "No. of recorded Values=3",
                           "Min. Pressure=-2,0133 bar",
                           "Max. Pressure=7,9868 bar",
                           "Mean Pressure=2,9867 bar"} +
               noTemp;
    // No pressure: its range, type and statistics are dashes whatever the type says.
    QTest::newRow("temperature only") << 1 << 1 << false
                                      << head + QStringList{"Measurands=Temmperature only",
                                                            "Pressure Range=" + Dashes,
                                                            "Pressure Type=" + Dashes,
                                                            tRange,
                                                            rate,
                                                            "No. of recorded Values=3"} +
                                             noPress + tempStats;
    // Interleaved: three points, six raw values.
    QTest::newRow("pressure and temperature")
        << 2 << 0 << false
        << head +
               QStringList{"Measurands=Pressure and Temperature",
                           pRange,
                           "Pressure Type=Relative",
                           tRange,
                           rate,
                           "No. of recorded Values=6"} +
               pressStats + tempStats;
    // A code outside 0..2 has no measurands line; its statistics are unknown. The end time
    // counts it as interleaved, as the chart does.
    QTest::newRow("unknown measurands code")
        << 3 << 1 << false
        << QStringList{"Sensor Serial no.=4711", "Start Time=14.03.2026 09:05:07",
                       "End Time=14.03.2026 09:05:08"} +
               QStringList{pRange, "Pressure Type=Absolute", tRange, rate,
                           "No. of recorded Values=3"} +
               noPress + noTemp;
    // Without samples, every statistic is dashes while the ranges, type and rate are still shown,
    // because they come from the header fields.
    QTest::newRow("empty logfile") << 2 << 0 << true
                                   << QStringList{"Sensor Serial no.=4711",
                                                  "Start Time=14.03.2026 09:05:07",
                                                  "End Time=14.03.2026 09:05:07",
                                                  "Measurands=Pressure and Temperature",
                                                  pRange,
                                                  "Pressure Type=Relative",
                                                  tRange,
                                                  rate,
                                                  "No. of recorded Values=0"} +
                                          noPress + noTemp;
}

// Each row is checked twice: the plain property lines, and the same lines as the dialog's table
// shows them.
void TestFileProps::lines() {
    QFETCH(int, measurands);
    QFETCH(int, presstype);
    QFETCH(bool, empty);
    QFETCH(QStringList, expected);
    // The locale is set for this function's scope only, so the commas expected in lines_data apply
    // here and look() can use en_GB.
    LocaleScope locale("de_DE");
    auto tarvo = MakeTarvo(measurands, presstype, empty);
    QCOMPARE(Joined(FilePropertyLines(*tarvo, 0)), expected);

    // The dialog's list holds the same lines, key and value in their own columns.
    TFilePropForm form;
    // FileIndex is set before ReadFileProps, which reads the slot it names, as okWritesAllFive
    // also shows when it reads slot 1 back.
    form.FileIndex = 0;
    form.ReadFileProps(*tarvo);
    QCOMPARE(ListRows(form), expected);
    // Reading the properties, for the list or for the dialog, must not mark the logfile changed.
    QVERIFY(!tarvo->GetFile(0)->Changed());
}

// Entries not set here keep the new-logfile text "0;Name;Value", which shows as unchecked, "Name"
// and "Value". "1;;" shows as checked with an empty name and value, so an empty part is kept
// rather than falling back to a default.
void TestFileProps::dialogShowsEntries() {
    auto tarvo = MakeTarvo(2, 0);
    TLogfile& f = *tarvo->GetFile(0);
    QCOMPARE(f.GetFileInfo(4), QStringLiteral("0;Name;Value")); // a new logfile's entry
    f.SetFileInfo(1, QStringLiteral("1;Operator;J. Smith"));
    f.SetFileInfo(3, QStringLiteral("1;;"));
    TFilePropForm form;
    form.FileIndex = 0;
    form.ReadFileProps(*tarvo);
    const QList<std::tuple<bool, QString, QString>> expected{{false, "Name", "Value"},
                                                             {true, "Operator", "J. Smith"},
                                                             {false, "Name", "Value"},
                                                             {true, "", ""},
                                                             {false, "Name", "Value"}};
    for (int i = 0; i < FileInfoCount; ++i) {
        // Found by name, as the rows of the settings dialog.
        auto* check = form.findChild<QCheckBox*>(QStringLiteral("Enabled%1").arg(i));
        auto* name = form.findChild<QLineEdit*>(QStringLiteral("Name%1").arg(i));
        auto* value = form.findChild<QLineEdit*>(QStringLiteral("Value%1").arg(i));
        QVERIFY(check && name && value);
        QCOMPARE(check->isChecked(), std::get<0>(expected[i]));
        QCOMPARE(name->text(), std::get<1>(expected[i]));
        QCOMPARE(value->text(), std::get<2>(expected[i]));
    }
    // The property list is read-only; only the five entry rows can be edited.
    QCOMPARE(form.FileValueList->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// The script changes every check box (the even ones checked) and every text, then cancels; the
// stored entries must still equal the snapshot.
void TestFileProps::cancelChangesNothing() {
    auto tarvo = MakeTarvo(0, 0);
    TLogfile& f = *tarvo->GetFile(0);
    f.SetFileInfo(2, QStringLiteral("1;Site;Pump 3"));
    // Cleared after SetFileInfo, so the final Changed() check sees only what the dialog did.
    f.SetChanged(false);
    const QStringList before = Entries(f);
    TFilePropForm form;
    bool shown = false;
    fProps.Script = [&](TFilePropForm& Form) {
        shown = true;
        for (int i = 0; i < FileInfoCount; ++i) {
            Form.EnabledCheck[std::size_t(i)]->setChecked(i % 2 == 0);
            Form.NameEdit[std::size_t(i)]->setText(QStringLiteral("typed"));
            Form.ValueEdit[std::size_t(i)]->setText(QStringLiteral("over"));
        }
        Form.CancelButton->click();
    };
    // PropsButtonClick returns false when the showing ends with Cancel, and true after OK, as
    // okWritesAllFive checks.
    QVERIFY(!form.PropsButtonClick(*tarvo, 0));
    QVERIFY(shown);
    QCOMPARE(Entries(f), before);
    QVERIFY(!f.Changed());
}

void TestFileProps::okWritesAllFive() {
    auto tarvo = MakeTarvo(2, 1);
    TTarvo& t = *tarvo;
    // A second slot whose entries must stay alone.
    t.GetFile(1)->SetMeasurands(0);
    t.SetLoadedFileCount(2);
    t.GetFile(1)->SetChanged(false);
    TLogfile& f = *t.GetFile(1);
    TFilePropForm form;

    // OK without editing still writes the five entries and marks the logfile changed.
    fProps.Script = [](TFilePropForm& Form) { Form.OkButton->click(); };
    QVERIFY(form.PropsButtonClick(t, 1));
    // PropsButtonClick leaves the slot it worked on in FileIndex.
    QCOMPARE(form.FileIndex, std::uint8_t(1));
    QVERIFY(f.Changed());
    QVERIFY(!t.GetFile(0)->Changed());
    QCOMPARE(Entries(f), QStringList(5, QStringLiteral("0;Name;Value")));

    // Edited rows are encoded as shown (a ";" cannot be typed: semicolonRefused).
    f.SetChanged(false);
    fProps.Script = [](TFilePropForm& Form) {
        Form.EnabledCheck[0]->setChecked(true);
        Form.NameEdit[0]->setText(QStringLiteral("Operator"));
        Form.ValueEdit[0]->setText(QStringLiteral("Smith"));
        Form.EnabledCheck[3]->setChecked(true);
        Form.NameEdit[3]->setText(QStringLiteral("Site"));
        // An empty value is stored as a trailing ";", giving "1;Site;", and it reads back empty
        // (checked below).
        Form.ValueEdit[3]->setText(QString());
        Form.OkButton->click();
    };
    QVERIFY(form.PropsButtonClick(t, 1));
    QVERIFY(f.Changed());
    QCOMPARE(Entries(f), (QStringList{"1;Operator;Smith", "0;Name;Value", "0;Name;Value", "1;Site;",
                                      "0;Name;Value"}));
    QCOMPARE(Entries(*t.GetFile(0)), QStringList(5, QStringLiteral("0;Name;Value")));
    // Reading slot 1 back into the same form shows that the stored text round-trips, empty value
    // included.
    form.FileIndex = 1;
    form.ReadFileProps(t);
    QCOMPARE(form.NameEdit[3]->text(), QStringLiteral("Site"));
    QCOMPARE(form.ValueEdit[3]->text(), QString());
}

// The entry column counts from 0 while the warning names entries from 1, e.g. entry 2 is "the
// value of entry 3".
void TestFileProps::semicolonRefused_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("isName");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("field");
    QTest::newRow("typed into name 1") << 0 << true << false << "the name of entry 1";
    QTest::newRow("typed into value 3") << 2 << false << false << "the value of entry 3";
    QTest::newRow("pasted into value 5") << 4 << false << true << "the value of entry 5";
    QTest::newRow("pasted into name 4") << 3 << true << true << "the name of entry 4";
}

// An entry is stored as its parts joined by ";", so a ";" in a name or value would split it
// on the next reading: the edits refuse it with a warning that names the field, keep what
// was there, and OK stores the text as shown.
void TestFileProps::semicolonRefused() {
    QFETCH(int, entry);
    QFETCH(bool, isName);
    QFETCH(bool, paste);
    QFETCH(QString, field);
    auto tarvo = MakeTarvo(0, 0);
    TFilePropForm form;
    // The edit is taken from the form before it is shown; it is the same widget the script
    // receives, so the lambda can use it directly.
    QLineEdit* edit = (isName ? form.NameEdit : form.ValueEdit)[std::size_t(entry)];
    // Exactly one warning that names the field is expected; a missing or extra message fails the
    // test.
    ScriptedResponder messages;
    messages.Expect(mtWarning, field);
    QString shown;
    fProps.Script = [&](TFilePropForm& Form) {
        // The edit is cleared first, so shown holds only what the input left.
        edit->clear();
        if (paste) {
            // The whole pasted text "a;b" is refused, so the edit stays empty.
            QApplication::clipboard()->setText(QStringLiteral("a;b"));
            edit->paste();
        } else {
            // keyClicks sends "a", ";" and "b" one by one; only ";" is refused, leaving "ab".
            QTest::keyClicks(edit, QStringLiteral("a;b"));
        }
        // Captured while the dialog is still open, before OK stores it.
        shown = edit->text();
        Form.OkButton->click();
    };
    QVERIFY(form.PropsButtonClick(*tarvo, 0));
    QCOMPARE(messages.Messages().size(), 1);
    QVERIFY(messages.Messages().first().Text.contains(QStringLiteral("\";\"")));
    // Typing goes on after the refused key; a refused paste leaves the edit as it was.
    QCOMPARE(shown, paste ? QString() : QStringLiteral("ab"));
    // Exactly two separators show that the stored entry still splits into three parts.
    QCOMPARE(tarvo->GetFile(0)->GetFileInfo(entry).count(u';'), 2);
    form.ReadFileProps(*tarvo);
    QCOMPARE((isName ? form.NameEdit : form.ValueEdit)[std::size_t(entry)]->text(),
             paste ? QString() : QStringLiteral("ab"));
}

// Attach wires the action to a form owned by owner; the two callbacks are asked for the instrument
// data and the slot each time the action fires.
void TestFileProps::propsButton() {
    auto tarvo = MakeTarvo(0, 0);
    QWidget owner;
    QAction props(QStringLiteral("Properties"));
    int index = 0;
    TFilePropForm* form = TFilePropForm::Attach(
        &props, &owner, [&]() -> TTarvo& { return *tarvo; }, [&] { return index; });
    QCOMPARE(form->parent(), &owner);
    QCOMPARE(form->windowTitle(), QStringLiteral("File Properties"));
    int shown = 0;
    fProps.Script = [&](TFilePropForm& Form) {
        ++shown;
        Form.OkButton->click();
    };
    props.trigger();
    QCOMPARE(shown, 1);
    QVERIFY(tarvo->GetFile(0)->Changed());
    // The first row is the sensor serial number, so "4711" shows that the table holds slot 0's
    // properties.
    QCOMPARE(form->FileValueList->item(0, 1)->text(), QStringLiteral("4711"));

    // No logger-memory slot selected (none, or the live logfile): nothing opens.
    for (int bad : {-1, LiveFileIndex, 17}) {
        index = bad;
        props.trigger();
    }
    QCOMPARE(shown, 1);
    // The refused live logfile is also left unchanged.
    QVERIFY(!tarvo->LiveData().Changed());
}

void TestFileProps::severalOneAfterAnother_data() {
    // The order in which logfiles were selected; each value is a slot.
    QTest::addColumn<QList<int>>("selected"); // the first selected first
    QTest::addColumn<int>("cancelAt");        // the showing answered Cancel; -1 none
    QTest::newRow("all confirmed") << QList<int>{2, 0, 1} << -1;
    QTest::newRow("cancel at the second") << QList<int>{1, 2, 0} << 1;
    QTest::newRow("cancel at once") << QList<int>{0, 2} << 0;
}

// Properties with several logfiles selected: the dialog shows each in turn, the first
// selected first, its title naming the logfile and its place; OK keeps what was typed for
// that logfile, Cancel drops it and ends the run.
void TestFileProps::severalOneAfterAnother() {
    QFETCH(QList<int>, selected);
    QFETCH(int, cancelAt);
    // Slots 1 and 2 become copies of slot 0 with serials 4712 and 4713, so each showing is told
    // apart by its first table row; their flags are cleared after the copy.
    auto tarvo = MakeTarvo(0, 0);
    for (int i = 1; i < 3; ++i) {
        tarvo->GetFile(i)->Assign(*tarvo->GetFile(0));
        tarvo->GetFile(i)->SetSensorSerialNo(4711 + i);
        tarvo->GetFile(i)->SetChanged(false);
    }
    tarvo->SetLoadedFileCount(3);
    QWidget owner;
    QAction props(QStringLiteral("Properties"));
    // With a selection callback given, one trigger runs a showing per selected logfile; the
    // single-index callback returns the first selected.
    TFilePropForm::Attach(
        &props, &owner, [&]() -> TTarvo& { return *tarvo; }, [&] { return selected.first(); },
        [&] { return selected; });
    QStringList titles, serials;
    fProps.Script = [&](TFilePropForm& Form) {
        titles << Form.windowTitle();
        serials << Form.FileValueList->item(0, 1)->text();
        Form.NameEdit[0]->setText(QStringLiteral("Seen"));
        (titles.size() - 1 == cancelAt ? Form.CancelButton : Form.OkButton)->click();
    };
    props.trigger();
    // The number of showings: all when nothing is cancelled, otherwise up to and including the
    // cancelled one, e.g. {1, 2, 0} with cancelAt 1 gives 2.
    const int shown = cancelAt < 0 ? int(selected.size()) : cancelAt + 1;
    QCOMPARE(titles.size(), shown);
    for (int k = 0; k < shown; ++k) {
        // The logfile number counts from 1: for selection {2, 0, 1}, the first title is "logfile
        // 3, 1 of 3 selected".
        QCOMPARE(titles[k], QStringLiteral("File Properties – logfile %1, %2 of %3 selected")
                                .arg(selected[k] + 1)
                                .arg(k + 1)
                                .arg(selected.size()));
        QCOMPARE(serials[k], QString::number(4711 + selected[k]));
    }
    for (int k = 0; k < selected.size(); ++k) {
        // Only showings before the cancelled one keep the text "Seen". With cancelAt 1, k = 0 is
        // kept, k = 1 was cancelled and k = 2 was never shown.
        const bool kept = cancelAt < 0 || k < cancelAt;
        const TLogfile& f = *tarvo->GetFile(selected[k]);
        QCOMPARE(f.Changed(), kept);
        QCOMPARE(f.GetFileInfo(0).contains(QStringLiteral("Seen")), kept);
    }
    // One selected again: the plain title.
    selected = {1};
    fProps.Script = [&](TFilePropForm& Form) {
        titles << Form.windowTitle();
        Form.CancelButton->click();
    };
    props.trigger();
    QCOMPARE(titles.last(), QStringLiteral("File Properties"));
}

#ifdef TARVO_WITH_APP
// Properties on the main window's file tool bar opens the dialog for the selected list entry.
void TestFileProps::mainWindowProperties() {
    QTemporaryDir temp;
    IsolateWindowEnvironment(temp);
    const QString file = temp.filePath(QStringLiteral("two.tvl"));
    {
        auto t = MakeTarvo(0, 0);
        TLogfile& second = *t->GetFile(1);
        second.SetMeasurands(1);
        second.SetSensorSerialNo(4712);
        second.SetSamplerate(5);
        second.AddData(32768);
        t->SetLoadedFileCount(2);
        QCOMPARE(SaveToFile(*t, 0, true, file), frOk);
    }
    TMainForm main;
    main.FormShow({file});
    // Both logfiles from the file appear as entries in the list.
    QCOMPARE(main.LogfileList().fileView->topLevelItemCount(), 2);
    auto* form = main.findChild<TFilePropForm*>();
    QVERIFY(form);
    QStringList shownSerials;
    fProps.Script = [&](TFilePropForm& Form) {
        shownSerials << Form.FileValueList->item(0, 1)->text();
        Form.EnabledCheck[2]->setChecked(true);
        Form.OkButton->click();
    };
    // Selecting the second list entry must open the dialog for slot 1, shown by serial 4712 and by
    // only slot 1 changing.
    main.LogfileList().fileView->setCurrentItem(main.LogfileList().fileView->topLevelItem(1));
    QVERIFY(main.LogfileList().PropsButton->isEnabled());
    main.LogfileList().PropsButton->trigger();
    QCOMPARE(shownSerials, QStringList{QStringLiteral("4712")});
    // Only the check box was set, so entry 2 keeps its default name and value and becomes enabled.
    QCOMPARE(main.Tarvo().GetFile(1)->GetFileInfo(2), QStringLiteral("1;Name;Value"));
    QVERIFY(main.Tarvo().GetFile(1)->Changed());
    QVERIFY(!main.Tarvo().GetFile(0)->Changed());
}
#endif

// Writes a picture of the dialog for a look by eye (TARVO_GRAB_DIR), and checks its size.
void TestFileProps::look() {
    // en_GB is used so the fixed sizes below do not depend on the test machine's locale.
    LocaleScope locale("en_GB");
    auto tarvo = MakeTarvo(2, 2);
    tarvo->GetFile(0)->SetFileInfo(0, QStringLiteral("1;Operator;J. Smith"));
    TFilePropForm form;
    form.FileIndex = 0;
    form.ReadFileProps(*tarvo);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The exact window and table heights pin the layout; the widths are minimums, so longer texts
    // may widen them.
    QCOMPARE(form.size(), QSize(802, 399));
    const QTableWidget& list = *form.FileValueList;
    QVERIFY(list.width() >= 313);
    QCOMPARE(list.height(), 315);
    QVERIFY(list.columnWidth(0) >= 134);
    // Every key and value fits its cell, and every row is in sight: nothing is cut.
    const QFontMetrics fm(list.font());
    // Each text plus a 6 px margin must fit its column, and the failing text is printed.
    for (int r = 0; r < list.rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            QVERIFY2(fm.horizontalAdvance(list.item(r, c)->text()) + 6 <= list.columnWidth(c),
                     qPrintable(list.item(r, c)->text()));
    // The last row's cell lying inside the viewport means every row is visible without vertical
    // scrolling.
    QVERIFY(
        list.viewport()->rect().contains(list.visualItemRect(list.item(list.rowCount() - 1, 1))));
    QVERIFY(list.horizontalScrollBar()->maximum() == 0);
    QVERIFY(form.GroupBox1->geometry().right() < form.width());
    const QString dir = qEnvironmentVariable("TARVO_GRAB_DIR");
    // The picture is saved only when the variable is set; the size checks run in every case.
    if (!dir.isEmpty()) QVERIFY(form.grab().save(dir + QStringLiteral("/fileprops.png")));
}

QTEST_MAIN(TestFileProps)
#include "test_fileprops.moc"
