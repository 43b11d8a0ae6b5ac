// SPDX-License-Identifier: GPL-3.0-or-later
// The text export dialog offscreen: defaults, enabling, preview and the save request.
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "support/ChartHostFixture.h"
#include "support/ScriptedModal.h"
#include "support/ScriptedResponder.h"
#include "support/TestLocale.h"
#include "view/AsciiExpForm.h"
#include "view/ChartPage.h"
#include "view/ChartSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <vector>

namespace {
// Records the title, filter and default extension that the dialog passes when it asks for a file
// name.
struct TRequest {
    QString Title, Filter, Ext;
};

// Sample-rate code 5 is 1000 ms, so rows are one second apart from 14:03:05, and raw values
// alternate between 6554 and 58981, which read as 0 and 10 bar with PMAX 10. In saveRequest,
// Measurands 2 adds a temperature column, and three values give one row: 6554 as 0,000 bar and
// 58981 as 58981 × 0.00190734 − 40 ≈ 72,5 °C.
void FillFile(TLogfile& F, int Samples, int Measurands = 0) {
    F.SetMeasurands(std::uint8_t(Measurands));
    F.SetSamplerate(5);
    F.SetPMAX(10);
    F.SetTMIN(-40);
    F.SetTMAX(85);
    TDateTime start = 0;
    TryEncodeDateTime({2023, 12, 25, 14, 3, 5, 0}, start);
    F.SetStartTime(start);
    for (int i = 0; i < Samples; ++i)
        F.AddData(std::uint16_t(i % 2 ? 58981 : 6554));
}
} // namespace

class TestAsciiExp : public QObject {
    Q_OBJECT
private slots:
    void defaultsAndEnabling();
    void previewFollowsOptions();
    void longLogfilePreviewIsCut();
    void previewShowsWhatIsWritten();
    void localeWithoutBytesIsNoted();
    void saveRequest_data();
    void saveRequest();
    void chartButtonOpensDialog();
    void failedWriteStillCloses();
    void severalIntoAFolder_data();
    void severalIntoAFolder();
};

void TestAsciiExp::defaultsAndEnabling() {
    TAsciiExpForm f;
    QCOMPARE(f.windowTitle(), QStringLiteral("Export Data"));
    QCOMPARE(f.size(), QSize(635, 382));
    QVERIFY(f.CsvCheck->isChecked());
    QVERIFY(!f.CustomCheck->isChecked());
    QVERIFY(f.DoHeader->isChecked());
    QVERIFY(f.DoDateTime->isChecked());
    QCOMPARE(f.DelimiterEdit->currentText(), QStringLiteral("Semicolon"));
    QCOMPARE(f.DelimiterEdit->count(), 4);
    QCOMPARE(f.ExtEdit->text(), QStringLiteral("*.txt"));
    // QuotesItems[2], "None", is the default text qualifier.
    QVERIFY(f.QuotesItems[2]->isChecked());
    QCOMPARE(f.QuotesItems[2]->text(), QStringLiteral("None"));
    // While CSV is chosen, the custom group and its controls are disabled.
    QVERIFY(!f.CustomGroup->isEnabled());
    QVERIFY(!f.DelimiterEdit->isEnabled());
    f.CustomCheck->setChecked(true);
    QVERIFY(f.CustomGroup->isEnabled());
    QVERIFY(f.DelimiterEdit->isEnabled() && f.ExtEdit->isEnabled() &&
            f.QuotesItems[0]->isEnabled());
    // Choosing CSV again disables the extension field, and the ISO button stays unchecked.
    f.CsvCheck->setChecked(true);
    QVERIFY(!f.ExtEdit->isEnabled());
    QVERIFY(!f.IsoCheck->isChecked());
}

void TestAsciiExp::previewFollowsOptions() {
    LocaleScope scope("de_DE");
    TLogfile file;
    FillFile(file, 2);
    TAsciiExpForm f;
    f.SetFile(&file);
    f.show();
    // de_DE: dates as day.month.year, a decimal comma, and three decimals because PMAX is 10.
    QCOMPARE(f.Preview->toPlainText(), QStringLiteral("Date;Time;Pressure [bar]\n"
                                                      "25.12.2023;14:03:05;0,000\n"
                                                      "25.12.2023;14:03:06;10,000"));
    // Custom choices do nothing while CSV is chosen; each control rebuilds at once.
    f.DelimiterEdit->setCurrentIndex(2);
    QVERIFY(f.Preview->toPlainText().startsWith(QStringLiteral("Date;Time")));
    f.CustomCheck->setChecked(true);
    // Delimiter index 2 is the comma, as the new header shows.
    QVERIFY(f.Preview->toPlainText().startsWith(QStringLiteral("Date,Time,Pressure [bar]\n")));
    // The decimal comma between commas, unquoted: the note says why there is no export.
    QVERIFY(!f.ExportButton->isEnabled());
    QVERIFY2(f.PreviewNote->text().contains(QStringLiteral("text qualifier")),
             qPrintable(f.PreviewNote->text()));
    // Quote choice 1 wraps each field in single quotes, which removes the clash between the comma
    // delimiter and the decimal comma, so export is enabled again.
    f.QuotesItems[1]->setChecked(true);
    QVERIFY(f.ExportButton->isEnabled());
    QVERIFY(f.PreviewNote->text().isEmpty());
    f.DoDateTime->setChecked(false);
    QCOMPARE(f.Preview->toPlainText(), QStringLiteral("'Pressure [bar]'\n'0,000'\n'10,000'"));
    f.DoHeader->setChecked(false);
    // Delimiter index 0 is the tab; with the header off, the first line is the first data row.
    f.DelimiterEdit->setCurrentIndex(0);
    f.QuotesItems[2]->setChecked(true);
    f.DoDateTime->setChecked(true);
    QCOMPARE(f.Preview->toPlainText().section(u'\n', 0, 0),
             QStringLiteral("25.12.2023\t14:03:05\t0,000"));
    // The extension field does not rebuild the preview.
    f.Preview->setPlainText(QStringLiteral("kept"));
    f.ExtEdit->setText(QStringLiteral("*.dat"));
    QCOMPARE(f.Preview->toPlainText(), QStringLiteral("kept"));
    QVERIFY(f.PreviewNote->text().isEmpty());
    // The third format: locale-free, whatever the custom controls hold; header and date/time
    // still apply.
    QCOMPARE(f.IsoCheck->text(), QStringLiteral("ISO / spreadsheet CSV (UTF-8)"));
    f.DoHeader->setChecked(true);
    f.IsoCheck->setChecked(true);
    QVERIFY(!f.CustomGroup->isEnabled());
    // ISO form: a lower-case header, comma separators, point decimals and ISO 8601 times with
    // milliseconds, regardless of locale.
    QCOMPARE(f.Preview->toPlainText(), QStringLiteral("time,pressure [bar]\n"
                                                      "2023-12-25T14:03:05.000,0.000\n"
                                                      "2023-12-25T14:03:06.000,10.000"));
    f.DoDateTime->setChecked(false);
    QCOMPARE(f.Preview->toPlainText(), QStringLiteral("pressure [bar]\n0.000\n10.000"));
}

// The file is Windows-1252: a character without a byte there is written as "?", and the
// preview shows it so. "µ" and "€" have their bytes, "Ω" has none.
void TestAsciiExp::previewShowsWhatIsWritten() {
    LocaleScope scope("de_DE");
    QTemporaryDir dir;
    TLogfile file;
    FillFile(file, 2);
    // User unit 32 with factor 1, named by the micro, omega and euro signs.
    file.SetPressunit(32);
    file.SetUserUnitString(QStringLiteral("\u00B5\u03A9\u20AC"));
    file.SetUserUnitFactor(1);
    TAsciiExpForm f;
    f.SetFile(&file);
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    f.AskFileName = [&](const QString&, const QString&, const QString&) { return out; };
    f.show();
    const QString preview = f.Preview->toPlainText();
    // The preview already shows the "?" that the file will hold in place of omega.
    QCOMPARE(preview.section(u'\n', 0, 0), QStringLiteral("Date;Time;Pressure [\u00B5?\u20AC]"));
    f.ExportButton->click();
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // In Windows-1252, µ is byte B5 and € is byte 80, and lines end in CRLF.
    QVERIFY(bytes.startsWith("Date;Time;Pressure [\xB5?\x80]\r\n"));
    // Line for line the text of the file.
    QCOMPARE(ToWindows1252(QString(preview).replace(u'\n', QStringLiteral("\r\n")) +
                           QStringLiteral("\r\n")),
             bytes);

    // UTF-8 has every character: the ISO preview shows the unit whole, as the file gets it.
    f.IsoCheck->setChecked(true);
    // The export closed the dialog, so it is shown again to rebuild the preview in ISO form.
    f.show();
    const QString iso = f.Preview->toPlainText();
    QCOMPARE(iso.section(u'\n', 0, 0), QStringLiteral("time,pressure [\u00B5\u03A9\u20AC]"));
    f.ExportButton->click();
    QFile utf8(out);
    QVERIFY(utf8.open(QIODevice::ReadOnly));
    // The ISO file ends every line, the last one included, with LF alone.
    QCOMPARE(utf8.readAll(), (iso + u'\n').toUtf8());
}

// A locale whose digits and time text Windows-1252 lacks: the preview shows the C locale's
// form that the file gets, and the note says why it is not the locale's.
void TestAsciiExp::localeWithoutBytesIsNoted() {
    LocaleScope scope("ar_EG");
    TLogfile file;
    FillFile(file, 2);
    TAsciiExpForm f;
    f.SetFile(&file);
    f.show();
    // The first data row shows the C locale's form: an English month abbreviation and a decimal
    // point.
    QCOMPARE(f.Preview->toPlainText().section(u'\n', 1, 1),
             QStringLiteral("25 Dec 2023;14:03:05;0.000"));
    QVERIFY2(f.PreviewNote->text().contains(QStringLiteral("C locale")),
             qPrintable(f.PreviewNote->text()));
    // The note does not block the export, and the ISO form clears it because UTF-8 holds every
    // character.
    QVERIFY(f.ExportButton->isEnabled());
    f.IsoCheck->setChecked(true);
    QVERIFY(f.PreviewNote->text().isEmpty());
}

void TestAsciiExp::longLogfilePreviewIsCut() {
    TLogfile file;
    // 100000 samples, far more lines than the preview holds.
    FillFile(file, 100000);
    TAsciiExpForm f;
    f.SetFile(&file);
    f.show();
    // The preview stops at PreviewLines blocks, and the note says it shows only the first ones.
    QCOMPARE(f.Preview->document()->blockCount(), TAsciiExpForm::PreviewLines);
    QVERIFY2(f.PreviewNote->text().contains(QStringLiteral("first")),
             qPrintable(f.PreviewNote->text()));
    // A picture of the dialog for a look by eye.
    const QString dir = qEnvironmentVariable("TARVO_GRAB_DIR");
    // The picture is saved only when the variable is set, so a normal run writes nothing.
    if (!dir.isEmpty()) {
        f.CustomCheck->setChecked(true);
        QVERIFY(f.grab().save(dir + QStringLiteral("/asciiexp.png")));
    }
}

void TestAsciiExp::saveRequest_data() {
    QTest::addColumn<int>("format"); // the radio button: 0 CSV, 1 custom, 2 ISO
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("defaultExt");
    QTest::addColumn<QByteArray>("bytes");
    const QString all = QStringLiteral("All Files *.*");
    // CSV and ISO ignore the extension field and ask for .csv. Custom takes the text after "*." as
    // the default extension with an all-files filter: "csv" without the "*." gives "csv", and
    // "*.text" gives "tex". Both of those rows cancel the file dialog.
    QTest::newRow("csv") << 0 << "*.txt"
                         << "Export as CSV file"
                         << "CSV files (*.csv)|*.CSV"
                         << "csv"
                         << QByteArray("Date;Time;Pressure [bar];Temperature [\xB0"
                                       "C]\r\n25.12.2023;14:03:05;0,000;72,5\r\n");
    QTest::newRow("*.dat") << 1 << "*.dat"
                           << "Export as Textfile" << all << "dat"
                           << QByteArray("Date;Time;Pressure [bar];Temperature [\xB0"
                                         "C]\r\n25.12.2023;14:03:05;0,000;72,5\r\n");
    QTest::newRow("csv no dot") << 1 << "csv"
                                << "Export as Textfile" << all << "csv" << QByteArray();
    QTest::newRow("*.text") << 1 << "*.text"
                            << "Export as Textfile" << all << "tex" << QByteArray();
    // ISO writes the UTF-8 degree sign C2 B0 and LF line ends; the other rows write the
    // Windows-1252 byte B0 and CRLF.
    QTest::newRow("iso") << 2 << "*.dat"
                         << "Export as CSV file"
                         << "CSV files (*.csv)|*.CSV"
                         << "csv"
                         << QByteArray("time,pressure [bar],temperature [\xC2\xB0"
                                       "C]\n2023-12-25T14:03:05.000,0.000,72.5\n");
}

void TestAsciiExp::saveRequest() {
    QFETCH(int, format);
    QFETCH(QString, ext);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, defaultExt);
    QFETCH(QByteArray, bytes);
    LocaleScope scope("de_DE");
    QTemporaryDir dir;
    TLogfile file;
    FillFile(file, 3, 2);
    TAsciiExpForm f;
    f.SetFile(&file);
    (format == 0 ? f.CsvCheck : format == 1 ? f.CustomCheck : f.IsoCheck)->setChecked(true);
    f.ExtEdit->setText(ext);
    const QString out = dir.filePath(QStringLiteral("out"));
    TRequest asked;
    f.AskFileName = [&](const QString& T, const QString& F, const QString& E) {
        asked = {T, F, E};
        return bytes.isEmpty() ? QString() : out; // empty bytes: the user cancels
    };
    f.show();
    QTest::mouseClick(f.ExportButton, Qt::LeftButton);
    QCOMPARE(asked.Title, title);
    QCOMPARE(asked.Filter, filter);
    QCOMPARE(asked.Ext, defaultExt);
    // The dialog ends Accepted and hidden even when the file name is cancelled; in that case no
    // file may exist.
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QVERIFY(!f.isVisible());
    QFile written(out);
    if (bytes.isEmpty()) {
        QVERIFY(!written.exists());
    } else {
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), bytes);
    }
}

void TestAsciiExp::chartButtonOpensDialog() {
    TLogfile file;
    FillFile(file, 4);
    TTestChartHost host;
    host.Index = 0;
    // Every index returns the same logfile.
    host.Files = [&file](int) { return &file; };
    TTestChartSettings settings;
    TChartPage page;
    page.Attach(host, settings);
    TAsciiExpForm* f = page.AsciiExpForm();
    QVERIFY(f);
    // ScriptedModal runs the lambda when the dialog named AsciiExpForm opens modally, in place of
    // a user.
    ScriptedModal dialogs;
    int previewLines = 0;
    dialogs.Expect(QStringLiteral("AsciiExpForm"), [&](QDialog&) {
        previewLines = f->Preview->document()->blockCount();
        f->CancelButton->click();
    });
    page.ExportDataButton->click();
    QCOMPARE(dialogs.Shown, QStringList{QStringLiteral("AsciiExpForm")});
    // The header plus the four samples.
    QCOMPARE(previewLines, 5);
    QCOMPARE(f->File(), &file);
    QCOMPARE(f->result(), int(QDialog::Rejected));
    // Cancel never asks for a file name.
    QVERIFY(host.Asked.isEmpty());

    // "Export" asks the window for the file and writes it there.
    QTemporaryDir dir;
    host.Answer = dir.filePath(QStringLiteral("data.csv"));
    dialogs.Expect(QStringLiteral("AsciiExpForm"), [&](QDialog&) { f->ExportButton->click(); });
    page.ExportDataButton->click();
    // The request reaches the host, which records the three arguments and answers with
    // host.Answer.
    QCOMPARE(host.Asked, QStringList({"Export as CSV file", "CSV files (*.csv)|*.CSV", "csv"}));
    QCOMPARE(f->result(), int(QDialog::Accepted));
    // The file was written and is not empty.
    QVERIFY(QFileInfo(host.Answer).size() > 0);
}

void TestAsciiExp::failedWriteStillCloses() {
    TLogfile file;
    FillFile(file, 2);
    TAsciiExpForm f;
    f.SetFile(&file);
    QTemporaryDir dir;
    // The path lies in a folder that does not exist, so the write fails.
    const QString bad = dir.filePath(QStringLiteral("missing/x.csv"));
    f.AskFileName = [&](const QString&, const QString&, const QString&) { return bad; };
    ScriptedResponder responder;
    // Exactly one error message with this text is expected.
    responder.Expect(mtError, QStringLiteral("Error writing file ") + bad);
    f.show();
    f.ExportButton->click();
    QCOMPARE(responder.Messages().size(), 1);
    // A failed write still closes the dialog as Accepted.
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QVERIFY(!f.isVisible());
}

void TestAsciiExp::severalIntoAFolder_data() {
    QTest::addColumn<QStringList>("stems");    // of the selected logfiles' data
    QTest::addColumn<QStringList>("existing"); // files in the folder before
    QTest::addColumn<int>("answer");           // to the question about them; 0: none asked
    QTest::addColumn<bool>("folderChosen");
    QTest::addColumn<QStringList>("written"); // names in the folder afterwards, in order
    QTest::newRow("two") << QStringList{"A_1", "B_2"} << QStringList{} << 0 << true
                         << QStringList{"A_1.csv", "B_2.csv"};
    // "a" after "A" becomes "a_2", so stems clash regardless of case. In "one there, kept",
    // answering No writes no file at all, not even A.csv.
    QTest::newRow("three, one stem twice") << QStringList{"A", "B", "a"} << QStringList{} << 0
                                           << true << QStringList{"A.csv", "B.csv", "a_2.csv"};
    QTest::newRow("one there, replaced") << QStringList{"A", "B"} << QStringList{"B.csv"}
                                         << int(mbYes) << true << QStringList{"A.csv", "B.csv"};
    QTest::newRow("one there, kept")
        << QStringList{"A", "B"} << QStringList{"B.csv"} << int(mbNo) << true << QStringList{};
    QTest::newRow("folder cancelled")
        << QStringList{"A", "B"} << QStringList{} << 0 << false << QStringList{};
}

// Export Data with several logfiles selected: one folder dialog, and each logfile into a
// file of its own named from its data; the preview shows the first. Files that are there
// already are replaced only after a question.
void TestAsciiExp::severalIntoAFolder() {
    QFETCH(QStringList, stems);
    QFETCH(QStringList, existing);
    QFETCH(int, answer);
    QFETCH(bool, folderChosen);
    QFETCH(QStringList, written);
    const int n = int(stems.size());
    std::vector<std::unique_ptr<TLogfile>> files;
    for (int k = 0; k < n; ++k) {
        files.push_back(std::make_unique<TLogfile>());
        // 4, 6 and 8 samples, so the preview's line count shows which logfile it holds.
        FillFile(*files.back(), 4 + 2 * k);
    }
    QTemporaryDir dir;
    const QByteArray old("old contents");
    for (const QString& e : existing) {
        QFile f(dir.filePath(e));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    TTestChartHost host;
    // Files and Stems count from 1, and every one of the n logfiles is selected.
    host.Index = 1;
    host.Files = [&files](int I) {
        return I >= 1 && I <= int(files.size()) ? files[I - 1].get() : nullptr;
    };
    host.Stems = [&stems](int I) { return stems[I - 1]; };
    for (int k = 1; k <= n; ++k)
        host.Selected << k;
    // An empty folder answer stands for a cancelled folder dialog.
    host.FolderAnswer = folderChosen ? dir.path() : QString();
    TTestChartSettings settings;
    TChartPage page;
    page.Attach(host, settings);
    TAsciiExpForm* f = page.AsciiExpForm();
    ScriptedModal dialogs;
    ScriptedResponder messages;
    // The warning is expected only in rows with an answer, and its text gives how many files exist
    // out of the total.
    if (answer)
        messages.Expect(mtWarning, QStringLiteral("1 of the %1 files exist").arg(n),
                        TMsgDlgBtn(answer));
    QString title;
    int previewLines = 0;
    dialogs.Expect(QStringLiteral("AsciiExpForm"), [&](QDialog&) {
        title = f->windowTitle();
        previewLines = f->Preview->document()->blockCount();
        f->ExportButton->click();
    });
    page.ExportDataButton->click();
    QCOMPARE(title, QStringLiteral(
                        "Export Data – %1 logfiles, each into its own file (preview: logfile 2)")
                        .arg(n));
    QCOMPARE(previewLines, 5); // the first logfile's 4 values and the header
    QCOMPARE(host.FoldersAsked,
             QStringList{QStringLiteral("Export %1 logfiles into a folder").arg(n)});
    QVERIFY(host.Asked.isEmpty()); // no save dialog
    QCOMPARE(messages.Messages().size(), answer ? 1 : 0);
    // Lists the files in the folder after the export.
    QStringList now = QDir(dir.path()).entryList(QDir::Files);
    if (written.isEmpty()) {
        // Nothing written; what was there stays.
        QCOMPARE(now, existing);
        for (const QString& e : existing) {
            QFile check(dir.filePath(e));
            QVERIFY(check.open(QIODevice::ReadOnly));
            QCOMPARE(check.readAll(), old);
        }
        return;
    }
    // written follows the order of the stems, so both lists are sorted before they are compared.
    QStringList sorted = written;
    sorted.sort();
    now.sort();
    QCOMPARE(now, sorted);
    // Each file holds exactly what an export of its logfile alone writes.
    for (int k = 0; k < n; ++k) {
        const QString alone = dir.filePath(QStringLiteral("alone.txt"));
        // Exports the logfile alone with the dialog's options into a scratch file and requires
        // identical bytes; the scratch file is removed on each pass.
        QVERIFY(ExportDataAsText(*files[std::size_t(k)], f->Options(), alone));
        QFile a(alone), w(dir.filePath(written[k]));
        QVERIFY(a.open(QIODevice::ReadOnly) && w.open(QIODevice::ReadOnly));
        QCOMPARE(w.readAll(), a.readAll());
        a.remove();
    }
}

QTEST_MAIN(TestAsciiExp)
#include "test_asciiexp.moc"
