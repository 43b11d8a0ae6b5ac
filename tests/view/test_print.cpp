// SPDX-License-Identifier: GPL-3.0-or-later
// The printed page: its metrics, the header read back from a PDF by poppler's pdftotext, the
// chart as vector drawing, and "Print Chart" with its print dialog, failure and the chart
// on screen left as it was.
#include "logdata/Container.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "protocol/Tarvo.h"
#include "support/ChartHostFixture.h"
#include "support/CliRun.h"
#include "support/FullDisk.h"
#include "support/PdfText.h"
#include "support/ScriptedResponder.h"
#include "support/TestLocale.h"
#include "view/ChartCursors.h"
#include "view/ChartPage.h"
#include "view/ChartPrinter.h"
#include "view/ChartSettings.h"
#include "view/LogChart.h"
#include "view/ModalDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {
constexpr double Start = 46000.5; // 2025-12-09 12:00:00

// A logfile of Count raw values: 0 .. 10 bar, -40 .. 85 °C, 1 s apart.
void Fill(TLogfile& F, int Code, int Count) {
    F.Clear();
    F.SetMeasurands(std::uint8_t(Code));
    F.SetSamplerate(5);
    F.Reserve(Count);
    for (int i = 0; i < Count; ++i)
        F.AddData(std::uint16_t(6554 + (i * 977) % 52427));
    F.SetPMIN(0);
    F.SetPMAX(10);
    F.SetTMIN(-40);
    F.SetTMAX(85);
    F.SetStartTime(Start);
    F.SetSensorSerialNo(4711);
}

void FillDevice(TTarvo& T) {
    T.SetDeviceId(QStringLiteral("TARVO 2000"));
    T.SetSerial(123456);
    T.SetSoftwareRevText(QStringLiteral("1.02.03"));
}

// The line holding Label, or empty.
QString LineOf(const QStringList& Lines, const QString& Label) {
    for (const QString& l : Lines)
        if (l.contains(Label)) return l;
    return QString();
}

void PdfPrinter(QPrinter& P, const QString& File) {
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(File);
    P.setPageSize(QPageSize(QPageSize::A4));
}

// The print dialog of a test, through the modal seam: chooses a PDF file, or cancels. Any
// other dialog fails the test.
class TScriptedPrintDialog : public IModalResponder {
public:
    TScriptedPrintDialog() : fPrevious(SetModalResponder(this)) {}
    ~TScriptedPrintDialog() override { SetModalResponder(fPrevious); }
    QString File; // empty: Cancel
    int Shown = 0;
    int Run(QDialog& Dialog) override {
        auto* print = qobject_cast<QPrintDialog*>(&Dialog);
        if (!print || Dialog.objectName() != QLatin1String("PrintDialog")) {
            QTest::qFail("not the print dialog", __FILE__, __LINE__);
            return QDialog::Rejected;
        }
        ++Shown;
        if (File.isEmpty()) return QDialog::Rejected;
        PdfPrinter(*print->printer(), File);
        return QDialog::Accepted;
    }

private:
    IModalResponder* fPrevious;
};

// A chart page on the device's first logfile, attached as the window attaches it.
struct TPrintPage {
    TTestChartHost Host;
    TTestChartSettings Settings;
    TChartPage Page;
    explicit TPrintPage(TTarvo& Device) {
        Host.Index = 0;
        Host.Files = [&Device](int I) { return Device.GetFile(I); };
        Host.Instrument = &Device;
        Page.Attach(Host, Settings);
    }
};
} // namespace

Q_DECLARE_METATYPE(TPrinterCaps)

class TestPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void metrics_data();
    void metrics();
    void pageHeader_data();
    void pageHeader();
    void userInformation();
    void printButton();
    void printShowsCursorsAndStatistics();
    void printFailure();
    void failedPrintKeepsOldFile_data();
    void failedPrintKeepsOldFile();
    void cliPrint();

private:
    QTemporaryDir fDir;
};

void TestPrint::initTestCase() {
    QVERIFY(fDir.isValid());
    // TEST_KEEP_OUTPUT=1 keeps the pages for a look at them.
    if (qEnvironmentVariableIsSet("TEST_KEEP_OUTPUT")) {
        fDir.setAutoRemove(false);
        qInfo("pages in %s", qPrintable(fDir.path()));
    }
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
}

void TestPrint::metrics_data() {
    QTest::addColumn<TPrinterCaps>("caps");
    QTest::addColumn<int>("textHeight");
    QTest::addColumn<QList<int>>("expected"); // q L T W Hc h x1 x2 x3 x4 y0

    // A4 at 600 dpi, no printer margin: 20 mm and 15 mm of 23 pixels each.
    QTest::newRow("600 dpi") << TPrinterCaps{4961, 210, 0, 0, 4961} << 15
                             << QList<int>{23,  460,  345,  4041, 2694, 26,
                                           460, 1438, 2480, 3458, 3269};
    // A left offset beyond 20 mm is where the page starts; 1438.5 and 42.5 round down to even.
    QTest::newRow("wide margin") << TPrinterCaps{4961, 210, 461, 400, 4961} << 25
                                 << QList<int>{23,  461,  400,  4039, 2693, 42,
                                               461, 1438, 2480, 3458, 3323};
    // 1200 dpi, printable 200 mm of 9449 pixels: q = 47 (integer division).
    QTest::newRow("1200 dpi") << TPrinterCaps{9449, 200, 236, 236, 9921} << 33
                              << QList<int>{47,  940,  705,  8041, 5361, 56,
                                            940, 2938, 4960, 6958, 6536};
}

void TestPrint::metrics() {
    QFETCH(TPrinterCaps, caps);
    QFETCH(int, textHeight);
    QFETCH(QList<int>, expected);
    const TPrintMetrics m = ComputePrintMetrics(caps, 1200, 800, textHeight);
    const QList<int> got{m.q, m.L, m.T, m.W, m.Hc, m.h, m.x1, m.x2, m.x3, m.x4, m.y0};
    QCOMPARE(got, expected);
}

void TestPrint::pageHeader_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("pressure");
    QTest::addColumn<bool>("temperature");
    QTest::newRow("pressure only") << 0 << true << false;
    QTest::newRow("temperature only") << 1 << false << true;
    QTest::newRow("interleaved") << 2 << true << true;
}

void TestPrint::pageHeader() {
    QFETCH(int, code);
    QFETCH(bool, pressure);
    QFETCH(bool, temperature);
    LocaleScope locale("en_US");
    TTarvo device;
    FillDevice(device);
    TLogfile& L = *device.GetFile(0);
    Fill(L, code, 2000);

    const QString pdf = fDir.filePath(QStringLiteral("page%1.pdf").arg(code));
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(printer, pdf);
    printer.setPageOrientation(QPageLayout::Landscape); // printing makes it portrait
    QString error;
    QVERIFY2(TChartPrinter(L, device, 25).Print(printer, error), qPrintable(error));
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
    QCOMPARE(printer.docName(), QStringLiteral("TarvoView Print Job"));

    const QStringList lines = PdfLines(pdf);
    QVERIFY2(!lines.isEmpty(), "pdftotext read no text");
    const QString pressRange = L.PressToStr(L.PMIN_Unit()) + " ... " + L.PressToStr(L.PMAX_Unit()) +
                               ' ' + L.PressUnitStr();
    const QString tempRange =
        L.TempToStr(L.TMIN_Unit()) + " ... " + L.TempToStr(L.TMAX_Unit()) + ' ' + L.TempUnitStr();
    QCOMPARE(LineOf(lines, "Device"), QStringLiteral("Device Record"));
    // pdftotext may join the narrow gaps of "- - -".
    const auto noRange = [](const QString& Line) {
        return QString(Line).replace(QStringLiteral("---"), QStringLiteral("- - -"));
    };
    QCOMPARE(noRange(LineOf(lines, "Instrument Type:")),
             "Instrument Type: TARVO 2000 Pressure: " +
                 (pressure ? pressRange : QStringLiteral("- - -")));
    QCOMPARE(noRange(LineOf(lines, "Serial No.: ")),
             "Serial No.: 123456 Temperature: " +
                 (temperature ? tempRange : QStringLiteral("- - -")));
    QCOMPARE(LineOf(lines, "Sensor Serial No.:"),
             "Sensor Serial No.: 4711 Time Period: " + DateTimeToStr(L.StartTime()));
    QCOMPARE(LineOf(lines, "Firmware Rev.:"),
             "Firmware Rev.: 1.02.03 " + DateTimeToStr(L.EndTime()));
    QCOMPARE(LineOf(lines, "No. of Values:"), QStringLiteral("No. of Values: 2000"));
    // The page ends with the header: no user information without an enabled entry.
    QCOMPARE(lines.last(), QStringLiteral("No. of Values: 2000"));
    QVERIFY(LineOf(lines, "User Information").isEmpty());

    // The chart is drawn as text and lines: its legend is text, and the page holds no image.
    if (pressure) QVERIFY(!LineOf(lines, "Pressure [" + L.PressUnitStr() + ']').isEmpty());
    if (temperature) QVERIFY(!LineOf(lines, "Temperature [" + L.TempUnitStr() + ']').isEmpty());
    const QString images =
        ProgramOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QVERIFY2(!images.isNull(), "pdfimages failed");
    QCOMPARE(images.trimmed().split(u'\n').size(), 2); // the table's two heading lines only
    QCOMPARE(
        ProgramOutput(QStringLiteral("pdfinfo"), {pdf}).count(QRegularExpression("Pages:\\s+1\\b")),
        1);
}

void TestPrint::userInformation() {
    LocaleScope locale("en_US");
    TTarvo device;
    FillDevice(device);
    TLogfile& L = *device.GetFile(0);
    Fill(L, 2, 10);
    for (int i = 0; i < FileInfoCount; ++i)
        L.SetFileInfo(i, TTarvo::EncodeFileInfo(QStringLiteral("Name%1").arg(i),
                                                QStringLiteral("Value%1").arg(i), i == 3));
    const QString pdf = fDir.filePath(QStringLiteral("user.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(printer, pdf);
    QString error;
    QVERIFY2(TChartPrinter(L, device, 0).Print(printer, error), qPrintable(error));
    QStringList lines = PdfLines(pdf);
    const qsizetype at = lines.indexOf(QStringLiteral("User Information"));
    QVERIFY2(at > 0, qPrintable(lines.join(u'\n')));
    QCOMPARE(lines.mid(at), QStringList({"User Information", "Name3 Value3"}));
    QVERIFY(LineOf(lines, "Name0").isEmpty());

    // Entries 1 and 4: in order, no gap for the disabled ones between them.
    L.SetFileInfo(1,
                  TTarvo::EncodeFileInfo(QStringLiteral("Site"), QStringLiteral("Well 7"), true));
    L.SetFileInfo(3, TTarvo::EncodeFileInfo(QStringLiteral("Name3"), QStringLiteral("V"), false));
    L.SetFileInfo(4,
                  TTarvo::EncodeFileInfo(QStringLiteral("Operator"), QStringLiteral("Ann"), true));
    QPrinter second(QPrinter::HighResolution);
    PdfPrinter(second, pdf);
    QVERIFY2(TChartPrinter(L, device, 50).Print(second, error), qPrintable(error));
    lines = PdfLines(pdf);
    QCOMPARE(lines.mid(lines.indexOf(QStringLiteral("User Information"))),
             QStringList({"User Information", "Site Well 7", "Operator Ann"}));
}

void TestPrint::printButton() {
    LocaleScope locale("en_US");
    TTarvo device;
    FillDevice(device);
    Fill(*device.GetFile(0), 2, 400);
    TPrintPage fixture(device);
    TChartPage& page = fixture.Page;
    page.resize(900, 500);
    page.show();
    page.LoadLogChart(0);
    page.LogChart()->Series(0)->setVisible(false); // a hidden curve stays hidden on screen
    page.LogChart()->replot();
    TLogChart& chart = *page.LogChart();
    const QRect legend = chart.LegendRect();
    const QRect plot = chart.axisRect()->rect();

    TScriptedPrintDialog dialog;
    page.PrintButton->click(); // Cancel
    QCOMPARE(dialog.Shown, 1);
    QCOMPARE(QDir(fDir.path()).entryList({"button.pdf"}).size(), 0);

    dialog.File = fDir.filePath(QStringLiteral("button.pdf"));
    page.PrintButton->click();
    QCOMPARE(dialog.Shown, 2);
    const QStringList lines = PdfLines(dialog.File);
    QCOMPARE(LineOf(lines, "No. of Values:"), QStringLiteral("No. of Values: 400"));
    // The hidden curve keeps its axis title but has no legend entry on paper.
    QCOMPARE(lines.join(u'\n').count(QStringLiteral("Pressure [bar]")), 1);
    QCOMPARE(lines.join(u'\n').count(QStringLiteral("Temperature [°C]")), 2);

    // The chart on screen: legend at the side with its check boxes, the same layout.
    chart.replot();
    QCOMPARE(chart.LegendRect(), legend);
    QCOMPARE(chart.axisRect()->rect(), plot);
    QCOMPARE(chart.legend->itemCount(), 2);
    QVERIFY(qobject_cast<TCheckLegendItem*>(chart.legend->item(0)));
    QVERIFY(!chart.Series(0)->visible());
    QVERIFY(chart.Series(1)->visible());
}

// The page draws what the chart shows: the measuring cursors with their times, or the
// statistics line while it is shown.
void TestPrint::printShowsCursorsAndStatistics() {
    LocaleScope locale("en_US");
    TTarvo device;
    FillDevice(device);
    Fill(*device.GetFile(0), 2, 400);
    TPrintPage fixture(device);
    fixture.Settings.Stats = true;
    TChartPage& page = fixture.Page;
    page.resize(900, 500);
    page.show();
    page.LoadLogChart(0);
    QTRY_VERIFY(!page.StatsLine()->isHidden());
    const QString stats = page.StatsLine()->text().split(QStringLiteral("    ")).first();
    TScriptedPrintDialog dialog;
    dialog.File = fDir.filePath(QStringLiteral("stats.pdf"));
    page.PrintButton->click();
    QString text = PdfLines(dialog.File).join(u'\n');
    QVERIFY2(text.contains(stats), qPrintable(text));

    const TLogfile& L = *device.GetFile(0);
    QVERIFY(page.Cursors()->Set(0, SampleMSecs(L, 20)));
    QVERIFY(page.Cursors()->Set(1, SampleMSecs(L, 150)));
    dialog.File = fDir.filePath(QStringLiteral("cursors.pdf"));
    page.PrintButton->click();
    text = PdfLines(dialog.File).join(u'\n');
    for (const int i : {20, 150})
        QVERIFY2(text.contains(DateTimeToStrMs(MSecsToDateTime(SampleMSecs(L, i)))),
                 qPrintable(text));
    QVERIFY(!text.contains(stats)); // the cursors' table takes the line's place
}

void TestPrint::printFailure() {
    TTarvo device;
    FillDevice(device);
    Fill(*device.GetFile(0), 0, 10);
    TPrintPage fixture(device);
    TChartPage& page = fixture.Page;
    page.LoadLogChart(0);
    TScriptedPrintDialog dialog;
    dialog.File = fDir.filePath(QStringLiteral("no/such/folder/page.pdf"));
    ScriptedResponder messages;
    messages.Expect(mtError, "Error writing file " + dialog.File);
    page.PrintButton->click();
    QCOMPARE(messages.Messages().size(), 1);
    QVERIFY(!QFile::exists(dialog.File));
    QCOMPARE(page.LogChart()->legend->itemCount(), 1);
}

namespace {
// Where a page cannot be written whole: a full disk, a folder that takes no new file (its
// mode, which root ignores), a folder that takes no file even for root.
enum class TFailure { FullDisk, ReadOnlyFolder, ProcFolder };

// An old file that a failing print must leave alone, and how the print is made to fail.
// Empty when the failure cannot be had here.
QString OldFileFor(TFailure How, const QString& Dir, QByteArray& Before) {
    if (How == TFailure::ProcFolder) {
        Before = ReadAll(QStringLiteral("/proc/version"));
        return Before.isEmpty() ? QString() : QStringLiteral("/proc/version");
    }
    const QString folder = Dir + (How == TFailure::FullDisk ? "/full" : "/locked");
    QDir().mkpath(folder);
    const QString old = folder + QStringLiteral("/page.pdf");
    Before = "%PDF-1.4 the old page";
    QFile f(old);
    if (!f.open(QIODevice::WriteOnly) || f.write(Before) != Before.size()) return QString();
    f.close();
    if (How == TFailure::ReadOnlyFolder) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(folder).isWritable()) return QString(); // root
    }
    return old;
}
} // namespace

void TestPrint::failedPrintKeepsOldFile_data() {
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("window");
    for (bool window : {true, false}) {
        const char* who = window ? "Print Chart" : "tarvo-cli";
        QTest::addRow("%s, full disk", who) << int(TFailure::FullDisk) << window;
        QTest::addRow("%s, read-only folder", who) << int(TFailure::ReadOnlyFolder) << window;
        QTest::addRow("%s, folder without new files", who) << int(TFailure::ProcFolder) << window;
    }
}

// A page that cannot be written whole is a failure with its reason, and an older file of
// that name stays as it was, byte for byte.
void TestPrint::failedPrintKeepsOldFile() {
    QFETCH(int, how);
    QFETCH(bool, window);
    TTarvo device;
    FillDevice(device);
    Fill(*device.GetFile(0), 2, 4000);
    device.SetLoadedFileCount(1);
    const QString tvl = fDir.filePath(QStringLiteral("keep.tvl"));
    QCOMPARE(SaveToFile(device, 0, true, tvl), frOk);
    QTemporaryDir dir;
    QByteArray before;
    QString old = OldFileFor(TFailure(how), dir.path(), before);
    // The tool takes only names that end in .pdf; no such file is in /proc.
    const bool noOld = !window && TFailure(how) == TFailure::ProcFolder;
    if (noOld) old = QStringLiteral("/proc/tarvo-page.pdf");
    if (old.isEmpty()) QSKIP("this failure cannot be had here (root ignores a folder's mode)");
    const QString prefix = QStringLiteral("Error writing file ") + old + QStringLiteral(": ");
    // The page is far larger than this; the old file is smaller.
    const rlim_t limit = TFailure(how) == TFailure::FullDisk ? 4096 : 0;

    QString message;
    if (window) {
        TPrintPage fixture(device);
        TChartPage& page = fixture.Page;
        page.LoadLogChart(0);
        TScriptedPrintDialog dialog;
        dialog.File = old;
        ScriptedResponder messages;
        messages.Expect(mtError, prefix);
        {
            std::unique_ptr<TFileSizeLimit> full;
            if (limit) full = std::make_unique<TFileSizeLimit>(limit);
            QVERIFY(!full || full->Active());
            page.PrintButton->click();
        }
        QCOMPARE(messages.Messages().size(), 1);
        message = messages.Messages()[0].Text;
    } else {
        TCliSetup setup;
        setup.FileSizeLimit = limit;
        const TCliRun r =
            RunCli(QStringLiteral(TARVO_CLI), {"print", tvl, "-o", old}, {}, 60000, setup);
        QCOMPARE(r.code, 2);
        const QStringList lines = CliMessages(r.err);
        QVERIFY2(lines.size() == 1, qPrintable(r.err));
        message = lines[0];
    }
    QFile::setPermissions(QFileInfo(old).path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
    if (noOld)
        QVERIFY(!QFileInfo::exists(old));
    else
        QCOMPARE(ReadAll(old), before);
    // No half-written sibling is left behind either.
    if (TFailure(how) != TFailure::ProcFolder)
        QCOMPARE(QDir(QFileInfo(old).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("page.pdf")});
}

void TestPrint::cliPrint() {
    TTarvo device;
    FillDevice(device);
    Fill(*device.GetFile(0), 0, 10);
    Fill(*device.GetFile(1), 2, 2000); // 1000 samples of two values
    device.GetFile(1)->SetFileInfo(
        3, TTarvo::EncodeFileInfo(QStringLiteral("Site"), QStringLiteral("Well 7"), true));
    device.SetLoadedFileCount(2);
    const QString tvl = fDir.filePath(QStringLiteral("cli.tvl"));
    QCOMPARE(SaveToFile(device, 0, true, tvl), frOk);

    const auto cli = [](const QStringList& Args, QString* Err = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the tool needs no display of its own
        env.remove(QStringLiteral("DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVO_CLI), Args);
        p.waitForFinished(60000);
        if (Err) *Err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString pdf = fDir.filePath(QStringLiteral("cli.pdf"));
    QCOMPARE(cli({"print", tvl, "--logfile", "1", "-o", pdf}), 0);
    const QStringList lines = PdfLines(pdf);
    QCOMPARE(LineOf(lines, "No. of Values:"), QStringLiteral("No. of Values: 2000"));
    QCOMPARE(lines.mid(lines.indexOf(QStringLiteral("User Information"))),
             QStringList({"User Information", "Site Well 7"}));
    QVERIFY(ProgramOutput(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("(A4)")));

    QString err;
    QCOMPARE(cli({"print", tvl, "--logfile", "2", "-o", pdf}), 2);
    QCOMPARE(cli({"print", tvl}), 2);
    const QString bad = fDir.filePath(QStringLiteral("no/such/folder/x.pdf"));
    QCOMPARE(cli({"print", tvl, "-o", bad}, &err), 2);
    QVERIFY2(err.contains("Error writing file " + bad + ": "), qPrintable(err));
}

QTEST_MAIN(TestPrint)
#include "test_print.moc"
