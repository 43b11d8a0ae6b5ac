// SPDX-License-Identifier: GPL-3.0-or-later
// The hold test's report: what the PDF says when read back by poppler's pdftotext, its pages,
// a write that fails, and printing through the print dialog.
#include "logdata/Excursions.h"
#include "logdata/HoldTest.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "protocol/Tarvo.h"
#include "support/CliRun.h"
#include "support/FullDisk.h"
#include "support/PdfText.h"
#include "view/HoldTestReport.h"
#include "view/ModalDialog.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// Ten minutes, one point a second from 2026-03-14 10:00:00: the pressure falls evenly from
// 10.000 to 9.900 bar in steps of 1 mbar (one increment each), the temperature rises slowly.
constexpr int kPoints = 601;

int PressureRaw(int Second) {
    return 10000 - Second / 6;
}

void FillLogfile(TTarvo& Device) {
    Device.SetDeviceId(QStringLiteral("TARVO 2000"));
    Device.SetSerial(123456);
    TLogfile& f = *Device.GetFile(0);
    f.SetMeasurands(2);
    f.SetSamplerate(5); // 1 s
    f.SetPressunit(0);  // bar
    f.SetPMIN(0);
    f.SetPMAX(52.427); // 1 mbar per increment, three decimals shown
    f.SetTMIN(-40);
    f.SetTMAX(85);
    f.SetSensorSerialNo(4711);
    for (int s = 0; s < kPoints; ++s) {
        f.AddData(std::uint16_t(6554 + PressureRaw(s)));
        f.AddData(std::uint16_t(31000 + s));
    }
    TDateTime start = 0;
    QVERIFY(TryEncodeDateTime({2026, 3, 14, 10, 0, 0, 0}, start));
    f.SetStartTime(start);
    f.SetFileInfo(0,
                  TTarvo::EncodeFileInfo(QStringLiteral("Site"), QStringLiteral("Main 7"), true));
    f.SetFileInfo(2,
                  TTarvo::EncodeFileInfo(QStringLiteral("Medium"), QStringLiteral("Water"), true));
    f.SetFileInfo(4, TTarvo::EncodeFileInfo(QStringLiteral("Hidden"), QStringLiteral("No"), false));
    Device.SetLoadedFileCount(1);
}

std::int64_t At(int Second) {
    TDateTime t = 0;
    TryEncodeDateTime({2026, 3, 14, 10, Second / 60, Second % 60, 0}, t);
    return DateTimeToMSecs(t);
}

int PdfPages(const QString& Pdf) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(ProgramOutput(QStringLiteral("pdfinfo"), {Pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The print dialog through the modal seam: prints to a PDF file, or cancels.
class TScriptedPrintDialog : public IModalResponder {
public:
    TScriptedPrintDialog() : fPrevious(SetModalResponder(this)) {}
    ~TScriptedPrintDialog() override { SetModalResponder(fPrevious); }
    QString File; // empty: Cancel
    int Shown = 0;
    int Run(QDialog& Dialog) override {
        auto* print = qobject_cast<QPrintDialog*>(&Dialog);
        if (!print) {
            QTest::qFail("not the print dialog", __FILE__, __LINE__);
            return QDialog::Rejected;
        }
        ++Shown;
        if (File.isEmpty()) return QDialog::Rejected;
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(File);
        print->printer()->setPageSize(QPageSize(QPageSize::A4));
        // The report makes it portrait.
        print->printer()->setPageOrientation(QPageLayout::Landscape);
        return QDialog::Accepted;
    }

private:
    IModalResponder* fPrevious;
};
} // namespace

class TestHoldTestReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void content_data();
    void content();
    void failedWrite_data();
    void failedWrite();
    void printDialog();

private:
    THoldTestReportData Data(const THoldTestInput& In) const;
    QTemporaryDir fDir;
    TTarvo fDevice;
};

void TestHoldTestReport::initTestCase() {
    QVERIFY(fDir.isValid());
    // TEST_KEEP_OUTPUT=1 keeps the reports for a look at them.
    if (qEnvironmentVariableIsSet("TEST_KEEP_OUTPUT")) {
        fDir.setAutoRemove(false);
        qInfo("reports in %s", qPrintable(fDir.path()));
    }
    FillLogfile(fDevice);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        QSKIP("pdftotext and pdfinfo (poppler-utils) are not installed");
}

THoldTestReportData TestHoldTestReport::Data(const THoldTestInput& In) const {
    THoldTestReportData d;
    d.Logfile = fDevice.GetFile(0);
    d.Input = In;
    d.Result = EvaluateHoldTest(*d.Logfile, In);
    // German: decimal comma and dd.MM.yyyy, whatever the machine's locale.
    d.Locale = QLocale(QLocale::German, QLocale::Germany);
    return d;
}

void TestHoldTestReport::content_data() {
    QTest::addColumn<double>("maxDrop");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<double>("nominal"); // 0: none
    QTest::addColumn<int>("checkpoints");
    QTest::addColumn<double>("lowLimit"); // 0: no limits
    QTest::addColumn<QStringList>("verdict");
    QTest::addColumn<int>("pages");
    QTest::addRow("passed") << 0.2 << false << 0.0 << 4 << 0.0
                            << QStringList{"Passed",
                                           "The pressure dropped by 0,100 bar, within the allowed "
                                           "0,200 bar."}
                            << 1;
    // 0.5 % of 10 bar, and a minimum below the nominal pressure: both reasons. The excursions
    // below a low limit take the signatures onto a second page.
    QTest::addRow("not passed, limits")
        << 0.5 << true << 9.95 << 4 << 9.95
        << QStringList{"Not passed",
                       "The pressure dropped by 0,100 bar, more than the allowed 0,050 bar.",
                       "The minimum pressure 9,900 bar at 14.03.2026 10:10:00 lies below the "
                       "nominal pressure 9,950 bar."}
        << 2;
    // 25 checkpoints do not fit beside the chart: the table goes on on a second page.
    QTest::addRow("24 intervals") << 0.2 << false << 0.0 << 24 << 0.0 << QStringList{"Passed"} << 2;
}

// The report holds the result, the instrument, the pressures, every checkpoint, the entries,
// the excursions and the signature lines, in the locale given and the logfile's unit.
void TestHoldTestReport::content() {
    QFETCH(double, maxDrop);
    QFETCH(bool, percent);
    QFETCH(double, nominal);
    QFETCH(int, checkpoints);
    QFETCH(double, lowLimit);
    QFETCH(QStringList, verdict);
    QFETCH(int, pages);
    THoldTestInput in;
    in.FromMSecs = At(0);
    in.ToMSecs = At(600);
    in.MaxDrop = maxDrop;
    in.MaxDropPercent = percent;
    in.HasNominal = nominal > 0;
    in.Nominal = nominal;
    in.Checkpoints = checkpoints;
    THoldTestReportData d = Data(in);
    QVERIFY(d.Result.Ok);
    if (lowLimit > 0) {
        THoldTestReportLimits l;
        l.Limits.HasLow = true;
        l.Limits.Low = lowLimit;
        l.Excursions = FindExcursions(*d.Logfile, TMeasurand::Pressure, l.Limits, d.Result.First,
                                      d.Result.Last);
        QCOMPARE(l.Excursions.Events.size(), std::size_t(1));
        d.Limits.push_back(l);
    }
    const QString pdf = fDir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    QString error;
    QVERIFY2(SaveHoldTestReportPdf(d, pdf, &error), qPrintable(error));
    QCOMPARE(PdfPages(pdf), pages);
    const QStringList lines = PdfLines(pdf);
    const QString text = lines.join(u'\n');
    QVERIFY2(!lines.isEmpty(), "pdftotext read no text");

    // The result in words, then its reasons: nothing else claims a result.
    QCOMPARE(lines.indexOf(verdict[0]), 2); // title, "Result", the verdict
    QCOMPARE(lines.filter(QRegularExpression("^(Not p|P)assed$")).size(), 1);
    // A reason may wrap onto a second line.
    const QString flat = lines.join(u' ');
    for (const QString& reason : verdict.mid(1))
        QVERIFY2(flat.contains(QStringLiteral("– ") + reason), qPrintable(text));

    for (const char* expected :
         {"Pressure Hold Test Report", "Instrument: TARVO 2000", "Serial No.: 123456",
          "Sensor Serial No.: 4711", "Logfile start: 14.03.2026 10:00:00",
          "Test from: 14.03.2026 10:00:00", "Test to: 14.03.2026 10:10:00", "Duration: 10m 0s",
          "Start pressure: 10,000 bar", "End pressure: 9,900 bar", "Change: -0,100 bar (-1,00 %)",
          "Direction: falling", "Minimum pressure: 9,900 bar", "Minimum at: 14.03.2026 10:10:00",
          "Start temperature:", "Site: Main 7", "Medium: Water"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(!text.contains(QStringLiteral("Hidden")));
    QVERIFY(text.contains(nominal > 0 ? QStringLiteral("Nominal pressure: 9,950 bar")
                                      : QStringLiteral("Nominal pressure: none")));
    QVERIFY(text.contains(percent ? QStringLiteral("Allowed drop: 0,050 bar (0,5 % of start)")
                                  : QStringLiteral("Allowed drop: 0,200 bar")));

    // Every checkpoint with its time, pressure and delta, in order.
    const QString delta = QString::fromUtf8(checkpoints == 4 ? "-0,025" : "-0,00");
    qsizetype at =
        lines.indexOf(QStringLiteral("No. Time Pressure [bar] Delta [bar] Loss speeds up"));
    QVERIFY2(at > 0, qPrintable(text));
    for (int i = 0; i <= checkpoints; ++i) {
        const int second = 600 * i / checkpoints;
        const QString row =
            QStringLiteral("%1 14.03.2026 10:%2:%3 %4")
                .arg(i)
                .arg(second / 60, 2, 10, QChar(u'0'))
                .arg(second % 60, 2, 10, QChar(u'0'))
                .arg(QLocale(QLocale::German).toString(PressureRaw(second) / 1000.0, 'f', 3));
        const qsizetype next = lines.indexOf(
            QRegularExpression('^' + QRegularExpression::escape(row) + "\\b.*"), at + 1);
        QVERIFY2(next > at, qPrintable(row + u'\n' + text));
        if (i == 0)
            QVERIFY(lines[next].endsWith(QStringLiteral("–")));
        else
            QVERIFY2(lines[next].contains(' ' + delta), qPrintable(lines[next]));
        at = next;
    }
    QCOMPARE(text.contains(QStringLiteral("Checkpoints (continued)")), checkpoints > 4);

    // The points below 9.950 bar: from second 306 to the end, 295 of them.
    QCOMPARE(text.contains(QStringLiteral("Pressure limits")), lowLimit > 0);
    if (lowLimit > 0) {
        QVERIFY(text.contains(QStringLiteral(
            "Limits: low 9,950 bar. 1 excursion, 295 points outside, 4m 55s outside.")));
        QVERIFY2(lines.contains(QStringLiteral(
                     "1 below 14.03.2026 10:05:06 14.03.2026 10:10:00 295 4m 55s 9,900 bar")),
                 qPrintable(text));
    }

    // The signature lines come last, on the last page, before its footer.
    const qsizetype signatures = lines.indexOf(QStringLiteral("Signatures"));
    QVERIFY(signatures > at);
    QCOMPARE(lines.mid(signatures + 1, 4),
             QStringList({"Tested by", "Name Date Signature", "Witness", "Name Date Signature"}));
    QVERIFY(lines.last().endsWith(QStringLiteral("Page %1 of %1").arg(pages)));
}

void TestHoldTestReport::failedWrite_data() {
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("full disk, older file") << true;
    QTest::newRow("folder that is a file") << false;
}

// A report that cannot be written whole is a failure with its reason, and an older file of
// that name stays as it was, byte for byte, with no half-written file beside it.
void TestHoldTestReport::failedWrite() {
    QFETCH(bool, fullDisk);
    THoldTestInput in;
    in.FromMSecs = At(0);
    in.ToMSecs = At(600);
    in.MaxDrop = 1;
    const THoldTestReportData d = Data(in);
    QTemporaryDir dir;
    QString target;
    const QByteArray before = "%PDF-1.4 the older report";
    if (fullDisk) {
        target = dir.filePath(QStringLiteral("report.pdf"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(before) == before.size());
    } else {
        QFile file(dir.filePath(QStringLiteral("notafolder")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        target = dir.filePath(QStringLiteral("notafolder/report.pdf"));
    }
    QString error;
    bool saved = true;
    {
        std::unique_ptr<TFileSizeLimit> full;
        if (fullDisk) full = std::make_unique<TFileSizeLimit>(1024); // the report is far larger
        QVERIFY(!full || full->Active());
        saved = SaveHoldTestReportPdf(d, target, &error);
    }
    QVERIFY(!saved);
    const QString prefix = QStringLiteral("Error writing file ") + target + QStringLiteral(": ");
    QVERIFY2(error.startsWith(prefix) && error.size() > prefix.size(), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{fullDisk ? "report.pdf" : "notafolder"});
    QCOMPARE(ReadAll(dir.filePath(fullDisk ? "report.pdf" : "notafolder")), before);

    // Nothing evaluated, nothing written.
    THoldTestReportData none = d;
    none.Result = THoldTestResult();
    const QString other = dir.filePath(QStringLiteral("none.pdf"));
    QVERIFY(!SaveHoldTestReportPdf(none, other, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(other));
}

// "Print Test Report": the print dialog through the modal seam; a cancel prints nothing and
// is no failure, a PDF printer gets the report portrait on the paper chosen.
void TestHoldTestReport::printDialog() {
    THoldTestInput in;
    in.FromMSecs = At(0);
    in.ToMSecs = At(600);
    in.MaxDrop = 0.05;
    const THoldTestReportData d = Data(in);
    TScriptedPrintDialog dialog;
    QString error = QStringLiteral("stale");
    QVERIFY(!ExecHoldTestReportPrint(nullptr, d, &error));
    QCOMPARE(dialog.Shown, 1);
    QVERIFY(error.isEmpty());

    dialog.File = fDir.filePath(QStringLiteral("printed.pdf"));
    QVERIFY2(ExecHoldTestReportPrint(nullptr, d, &error), qPrintable(error));
    QCOMPARE(dialog.Shown, 2);
    const QStringList lines = PdfLines(dialog.File);
    QCOMPARE(lines.value(2), QStringLiteral("Not passed"));
    QVERIFY(lines.contains(QStringLiteral("Tested by")));
    const QString info = ProgramOutput(QStringLiteral("pdfinfo"), {dialog.File});
    QVERIFY2(
        info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts")),
        qPrintable(info));
    QVERIFY(info.contains(QRegularExpression("Title:\\s+Pressure Hold Test Report")));
}

QTEST_MAIN(TestHoldTestReport)
#include "test_holdtestreport.moc"
