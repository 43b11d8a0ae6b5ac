// SPDX-License-Identifier: GPL-3.0-or-later
// "Export Chart" and "Copy Chart": the proposed size, the dialog's rules, every picture
// format read back by a reader that is not ours, the clipboard, failures, the chart on screen
// untouched, and tarvo-cli picture.
#include "logdata/Container.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "protocol/Tarvo.h"
#include "support/ChartFixture.h"
#include "support/ChartHostFixture.h"
#include "support/CliRun.h"
#include "support/FullDisk.h"
#include "support/ScriptedModal.h"
#include "support/ScriptedResponder.h"
#include "support/SvgReader.h"
#include "view/ChartCopy.h"
#include "view/ChartCursors.h"
#include "view/ChartPage.h"
#include "view/ChartPicture.h"
#include "view/LogChart.h"
#include "view/PicExportForm.h"

#ifdef TARVO_WITH_APP
#include "app/MainForm.h"
#include "app/ScriptedDialogs.h"
#include "app/SettingsForm.h"
#include "view/DataSet.h"
#endif

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <array>

namespace {

QByteArray ReadOrEmpty(const QString& Name) {
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the screen chart must keep through every picture: legend on the right in its own
// column with check boxes, the same layout.
struct TScreenState {
    QRect Viewport, Plot, Legend;
    bool LegendInColumn = false;
    int CheckItems = 0;
    bool operator==(const TScreenState& O) const {
        return Viewport == O.Viewport && Plot == O.Plot && Legend == O.Legend &&
               LegendInColumn == O.LegendInColumn && CheckItems == O.CheckItems;
    }
};
TScreenState StateOf(TLogChart& C) {
    TScreenState s;
    s.Viewport = C.viewport();
    s.Plot = C.axisRect()->rect();
    s.Legend = C.legend->outerRect();
    s.LegendInColumn = C.legend->layout() == C.plotLayout()->element(0, 1);
    for (int i = 0; i < C.legend->itemCount(); ++i)
        s.CheckItems += qobject_cast<TCheckLegendItem*>(C.legend->item(i)) != nullptr;
    return s;
}

// A picture's size in pixels as its own header gives it (96 per inch).
QSize HeaderSize(const QByteArray& B, TPictureFormat Format) {
    if (Format == TPictureFormat::Wmf && B.size() > 22 && U32(B, 0) == 0x9AC6CDD7u) {
        const int perInch = U16(B, 14);
        return QSize(U16(B, 10) * 96 / perInch, U16(B, 12) * 96 / perInch);
    }
    if (Format == TPictureFormat::Emf && B.size() > 88 && U32(B, 0) == 1 &&
        U32(B, 40) == 0x464D4520u) // the frame, inclusive, in hundredths of a millimetre
        return QSize(qRound((U32(B, 32) + 1) * 96 / 2540.0),
                     qRound((U32(B, 36) + 1) * 96 / 2540.0));
    return {};
}

QString Tool(const char* Name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(Name));
}

QString RunTool(const QString& Exe, const QStringList& Args) {
    QProcess p;
    p.start(Exe, Args);
    return p.waitForFinished(30000) && p.exitCode() == 0
               ? QString::fromUtf8(p.readAllStandardOutput())
               : QString();
}
} // namespace

class TestPicture : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void proposedSizeKeepsThePlot();
    void dialogRules();
    void exportFormats_data();
    void exportFormats();
    void badSizeNamesTheField_data();
    void badSizeNamesTheField();
    void failedSaveKeepsOldFile();
    void everyFormatKeepsOldFile_data();
    void everyFormatKeepsOldFile();
    void clipboard_data();
    void clipboard();
    void cursorsAndStatistics_data();
    void cursorsAndStatistics();
    void legendNeverClipped_data();
    void legendNeverClipped();
#ifdef TARVO_WITH_APP
    void lastFolderFollowsTheExport();
#endif
    void cli_data();
    void cli();
    void cliSeveralLogfiles();
    void look();

private:
    // Opens the export dialog through the button; Script plays the user's part.
    int RunExport(const std::function<void(TPicExportForm&)>& Script);

    TLogfile fFile;
    std::unique_ptr<TChartPage> fPage;
    QTemporaryDir fDir;
    TTestChartHost fHost; // the save dialog's questions and answer, the pictures saved
    TTestChartSettings fSettings;
};

void TestPicture::init() {
    FillChartFixture(fFile);
    fHost.Asked.clear();
    fHost.Answer.clear();
    fHost.Saved.clear();
    fSettings.Clipboard = ptBitmap;
    fPage = std::make_unique<TChartPage>();
    fPage->Attach(fHost, fSettings);
    fPage->resize(1000, 600);
    fPage->show();
    QVERIFY(QTest::qWaitForWindowExposed(fPage.get()));
    fPage->LogChart()->LoadLogChart(&fFile, false);
    fPage->LogChart()->replot();
}

void TestPicture::cleanup() {
    fPage.reset();
}

int TestPicture::RunExport(const std::function<void(TPicExportForm&)>& Script) {
    ScriptedModal dialogs;
    dialogs.Expect(QStringLiteral("PicExportForm"),
                   [&Script](QDialog& D) { Script(static_cast<TPicExportForm&>(D)); });
    fPage->ExpBmpButton->click();
    return fPage->PicExportForm()->result();
}

// The proposed size gives the picture's curves the screen's plot area: the legend column
// comes off the width, the legend row below is added to the height.
void TestPicture::proposedSizeKeepsThePlot() {
    TLogChart& screen = *fPage->LogChart();
    const QSize proposed = TChartPicture(screen).ProposedSize();
    QVERIFY(proposed.width() < screen.width());
    QVERIFY(proposed.height() > screen.height());
    TLogChart copy;
    CopyChart(screen, copy);
    LayOutChart(copy, proposed);
    const QSize plot = copy.axisRect()->rect().size();
    const QSize want = screen.axisRect()->rect().size();
    QVERIFY2(qAbs(plot.width() - want.width()) <= 2 && qAbs(plot.height() - want.height()) <= 2,
             qPrintable(QStringLiteral("%1x%2 for %3x%4")
                            .arg(plot.width())
                            .arg(plot.height())
                            .arg(want.width())
                            .arg(want.height())));
    // The legend sits below the curves in the picture.
    QVERIFY(copy.legend->outerRect().top() >= copy.axisRect()->outerRect().bottom());
    // A chart never laid out gets the design default.
    TLogChart fresh;
    fresh.resize(0, 0);
    QCOMPARE(TChartPicture(fresh).ProposedSize(), QSize(1000, 600));
}

// Each opening proposes the size afresh; the radio buttons switch the size fields and the
// save dialog's title, filter and extension.
void TestPicture::dialogRules() {
    const QSize first = TChartPicture(*fPage->LogChart()).ProposedSize();
    QStringList shown;
    RunExport([&](TPicExportForm& F) {
        shown << F.WidthEdit->text() + u'x' + F.HeightEdit->text();
        QVERIFY(F.BmpCheck->isChecked());
        QCOMPARE(F.PictureType(), ptBitmap);
        QCOMPARE(F.DialogTitle(), QStringLiteral("Export Chart as Bitmap"));
        QCOMPARE(F.Extension(), QStringLiteral("bmp"));
        QVERIFY(F.Filter().contains(QLatin1String("|*.bmp")));
        F.WmfCheck->click();
        QVERIFY(!F.WidthEdit->isEnabled() && !F.HeightEdit->isEnabled());
        QVERIFY(!F.WidthLabel->isEnabled() && F.EnhancedCheck->isEnabled());
        QVERIFY(F.EnhancedCheck->isHidden());
        QCOMPARE(F.PictureType(), ptMetafile);
        QCOMPARE(F.DialogTitle(), QStringLiteral("Export Chart as Metafile"));
        QCOMPARE(F.Extension(), QStringLiteral("wmf"));
        QVERIFY(F.Filter().startsWith(QLatin1String("All (*.emf;*.wmf")));
        F.BmpCheck->click();
        QVERIFY(F.WidthEdit->isEnabled() && !F.EnhancedCheck->isEnabled());
        F.WidthEdit->setText(QStringLiteral("123"));
        F.Button2->click();
    });
    QVERIFY(fHost.Asked.isEmpty()); // Cancel: no save dialog
    fPage->resize(800, 500);
    fPage->LogChart()->replot();
    const QSize second = TChartPicture(*fPage->LogChart()).ProposedSize();
    QVERIFY(second != first);
    RunExport([&](TPicExportForm& F) {
        shown << F.WidthEdit->text() + u'x' + F.HeightEdit->text();
        F.Button2->click();
    });
    const auto text = [](QSize S) {
        return QStringLiteral("%1x%2").arg(S.width()).arg(S.height());
    };
    QCOMPARE(shown, QStringList({text(first), text(second)}));
}

void TestPicture::exportFormats_data() {
    QTest::addColumn<bool>("bitmap");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::newRow("bmp") << true << "c.bmp" << int(TPictureFormat::Bmp);
    QTest::newRow("png") << true << "c.PNG" << int(TPictureFormat::Png);
    QTest::newRow("wmf") << false << "c.wmf" << int(TPictureFormat::Wmf);
    QTest::newRow("WMF") << false << "c.WMF" << int(TPictureFormat::Wmf);
    QTest::newRow("emf") << false << "c.emf" << int(TPictureFormat::Emf);
    QTest::newRow("no extension: emf") << false << "chart" << int(TPictureFormat::Emf);
    QTest::newRow("svg") << false << "c.svg" << int(TPictureFormat::Svg);
    QTest::newRow("pdf") << false << "c.pdf" << int(TPictureFormat::Pdf);
}

// A bitmap has the typed size, every vector picture the chart's size on screen; each is read
// back by a reader that is not ours and shows the legend texts; the screen is untouched.
void TestPicture::exportFormats() {
    QFETCH(bool, bitmap);
    QFETCH(QString, name);
    QFETCH(int, format);
    const auto fmt = TPictureFormat(format);
    TLogChart& screen = *fPage->LogChart();
    const TScreenState before = StateOf(screen);
    QCOMPARE(before.CheckItems, 2);
    QVERIFY(before.LegendInColumn);
    fHost.Answer = fDir.filePath(name);
    QCOMPARE(RunExport([&](TPicExportForm& F) {
                 (bitmap ? F.BmpCheck : F.WmfCheck)->click();
                 F.WidthEdit->setText(QStringLiteral("640"));
                 F.HeightEdit->setText(QStringLiteral("480"));
                 F.Button1->click();
             }),
             int(QDialog::Accepted));
    QCOMPARE(fHost.Saved, QStringList{fHost.Answer});
    QCOMPARE(StateOf(screen), before);
    const QByteArray data = ReadOrEmpty(fHost.Answer);
    QVERIFY(!data.isEmpty());
    const QSize want = bitmap ? QSize(640, 480) : screen.size();
    const QStringList legend{QStringLiteral("Pressure [bar]"), QStringLiteral("Temperature [°C]")};
    QString text; // what the reader found
    switch (fmt) {
    case TPictureFormat::Bmp:
    case TPictureFormat::Png: {
        QVERIFY(data.startsWith(fmt == TPictureFormat::Bmp ? "BM" : "\x89PNG"));
        const QImage image = QImage::fromData(data);
        QCOMPARE(image.size(), want);
        // Not blank: the curves' colours are in it.
        bool blue = false, red = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                blue |= qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
                red |= qRed(c) > 200 && qBlue(c) < 60 && qGreen(c) < 60;
            }
        QVERIFY(blue && red);
        return;
    }
    case TPictureFormat::Wmf:
    case TPictureFormat::Emf: {
        QCOMPARE(HeaderSize(data, fmt), want);
        QByteArray svg;
        QString message;
        const TReadBack r = MetafileToSvg(data, fmt == TPictureFormat::Wmf, svg, message);
        if (r == TReadBack::NoReader) QSKIP(qPrintable(message));
        QVERIFY2(r == TReadBack::Ok, qPrintable(message));
        const TSvgContent c = ReadSvg(svg);
        text = c.Text;
        // libwmf places each character of a text with advances on its own.
        if (fmt == TPictureFormat::Wmf) text.remove(u'\n');
        int curves = 0; // the curves as vector lines of many points
        for (const TSvgLine& l : c.Lines)
            curves += l.Points >= 250;
        QCOMPARE(curves, 2);
        break;
    }
    case TPictureFormat::Svg: {
        QSvgRenderer reader(data);
        QVERIFY(reader.isValid());
        // The size is written in millimetres at 96 pixels per inch; the drawing's own units
        // are the chart's pixels.
        QCOMPARE(reader.viewBox(), QRect(QPoint(0, 0), want));
        text = ReadSvg(data).Text;
        break;
    }
    case TPictureFormat::Pdf: {
        const QString info = Tool("pdfinfo"), totext = Tool("pdftotext");
        if (info.isEmpty() || totext.isEmpty()) QSKIP("poppler-utils not installed");
        const QString page = RunTool(info, {fHost.Answer});
        QVERIFY2(page.contains(QStringLiteral("Pages:           1")), qPrintable(page));
        const QString pts =
            QStringLiteral("%1 x %2 pts").arg(want.width() * 0.75).arg(want.height() * 0.75);
        QVERIFY2(page.contains(pts), qPrintable(page + pts));
        text = RunTool(totext, {fHost.Answer, QStringLiteral("-")});
        break;
    }
    }
    for (const QString& s : legend)
        QVERIFY2(text.contains(s), qPrintable(text));
}

void TestPicture::badSizeNamesTheField_data() {
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("field");
    QTest::newRow("empty width") << ""
                                 << "600"
                                 << "Width (px)";
    QTest::newRow("zero width") << "0"
                                << "600"
                                << "Width (px)";
    QTest::newRow("height too large") << "1000"
                                      << "16385"
                                      << "Height (px)";
    QTest::newRow("height 99999") << "1000"
                                  << "99999"
                                  << "Height (px)";
}

// A size outside 1 .. 16 384 is named in the message, the dialog stays open on the field and
// no file is asked for or written; corrected, the export goes on.
void TestPicture::badSizeNamesTheField() {
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, field);
    ScriptedResponder messages;
    messages.Expect(mtError, field);
    fHost.Answer = fDir.filePath(QStringLiteral("bad.bmp"));
    RunExport([&](TPicExportForm& F) {
        F.WidthEdit->setText(width);
        F.HeightEdit->setText(height);
        F.Button1->click();
        QCOMPARE(F.result(), int(QDialog::Rejected));
        QVERIFY(fHost.Asked.isEmpty());
        QVERIFY(!QFile::exists(fHost.Answer));
        QLineEdit* bad = field.startsWith(u'W') ? F.WidthEdit : F.HeightEdit;
        QCOMPARE(F.focusWidget(), bad); // the dialog's focus waits on the field to mend
        bad->setText(QStringLiteral("16384"));
        F.Button1->click();
    });
    QCOMPARE(messages.Messages().size(), 1);
    QVERIFY(QImage(fHost.Answer).width() == 16384 || QImage(fHost.Answer).height() == 16384);
    QFile::remove(fHost.Answer);
}

// A file that cannot be written gives the program's message; an old file of that name stays
// as it was and the folder is not remembered.
void TestPicture::failedSaveKeepsOldFile() {
    ScriptedResponder messages;
    const QString missing = fDir.filePath(QStringLiteral("missing/c.png"));
    messages.Expect(mtError, QStringLiteral("Error writing file ") + missing);
    fHost.Answer = missing;
    RunExport([](TPicExportForm& F) { F.Button1->click(); });
    QVERIFY(!QFile::exists(missing));
    QVERIFY(fHost.Saved.isEmpty());

    // Into a read-only folder the old picture survives untouched (unless the test runs with
    // rights that ignore the folder's mode).
    const QString folder = fDir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString old = folder + QStringLiteral("/c.bmp");
    {
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old picture");
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    if (QFileInfo(folder).isWritable() ||
        QFile(folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly)) {
        QFile::remove(folder + QStringLiteral("/probe"));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return; // root: the folder takes files whatever its mode
    }
    messages.Expect(mtError, QStringLiteral("Error writing file ") + old);
    fHost.Answer = old;
    RunExport([](TPicExportForm& F) { F.Button1->click(); });
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(ReadOrEmpty(old), QByteArray("old picture"));
}

void TestPicture::everyFormatKeepsOldFile_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("fullDisk"); // else: a folder that takes no new file, even for root
    QTest::addColumn<bool>("cli");
    for (const char* suffix : {"bmp", "png", "wmf", "emf", "svg", "pdf"}) {
        QTest::addRow("%s, full disk", suffix) << QString::fromLatin1(suffix) << true << false;
        QTest::addRow("%s, no new file", suffix) << QString::fromLatin1(suffix) << false << false;
        QTest::addRow("%s, tarvo-cli, full disk", suffix)
            << QString::fromLatin1(suffix) << true << true;
    }
}

// Every format is written whole or not at all: a failure names the file and its reason, and
// an older file stays as it was, byte for byte, with no half-written sibling beside it.
void TestPicture::everyFormatKeepsOldFile() {
    QFETCH(QString, suffix);
    QFETCH(bool, fullDisk);
    QFETCH(bool, cli);
    TPictureFormat format;
    QVERIFY(PictureFormatFromName(QStringLiteral("c.") + suffix, format));
    QTemporaryDir dir;
    QString old = dir.filePath(QStringLiteral("old.") + suffix);
    QByteArray before = "an older picture, smaller than any new one";
    if (fullDisk) {
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    } else {
        old = QStringLiteral("/proc/version");
        before = ReadOrEmpty(old);
        if (before.isEmpty()) QSKIP("no /proc/version");
    }
    const QString prefix = QStringLiteral("Error writing file ") + old + QStringLiteral(": ");
    const rlim_t limit = 1024;
    QString error;
    if (cli) {
        const QString demo = dir.filePath(QStringLiteral("demo.tvl"));
        QCOMPARE(RunCli(QStringLiteral(TARVO_CLI), {"make-demo", demo}).code, 0);
        TCliSetup setup;
        setup.FileSizeLimit = limit;
        const TCliRun r =
            RunCli(QStringLiteral(TARVO_CLI), {"picture", demo, "-o", old}, {}, 60000, setup);
        QCOMPARE(r.code, 2);
        const QStringList lines = CliMessages(r.err);
        QVERIFY2(lines.size() == 1, qPrintable(r.err));
        error = lines[0];
    } else {
        const TChartPicture picture(*fPage->LogChart());
        std::unique_ptr<TFileSizeLimit> full;
        if (fullDisk) full = std::make_unique<TFileSizeLimit>(limit);
        QVERIFY(!full || full->Active());
        QVERIFY(!picture.Save(old, format, QSize(1000, 600), error));
    }
    QVERIFY2(error.startsWith(prefix) && error.size() > prefix.size(), qPrintable(error));
    QCOMPARE(ReadOrEmpty(old), before);
    if (fullDisk) {
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("demo.tvl"));
        QCOMPARE(left, QStringList{QFileInfo(old).fileName()});
    }
}

void TestPicture::clipboard_data() {
    QTest::addColumn<bool>("metafile");
    QTest::newRow("bitmap setting") << false;
    QTest::newRow("metafile setting") << true;
}

// "Copy Chart" puts the bitmap of the proposed size on the clipboard; with the metafile
// setting an enhanced metafile of the same picture goes beside it.
void TestPicture::clipboard() {
    QFETCH(bool, metafile);
    fSettings.Clipboard = metafile ? ptMetafile : ptBitmap;
    TLogChart& screen = *fPage->LogChart();
    const TScreenState before = StateOf(screen);
    const QSize proposed = TChartPicture(screen).ProposedSize();
    QGuiApplication::clipboard()->clear();
    fPage->CopyButton->click();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data && data->hasImage());
    QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), proposed);
    for (const QString& type : EmfMimeTypes()) {
        QCOMPARE(data->hasFormat(type), metafile);
        if (metafile) QCOMPARE(HeaderSize(data->data(type), TPictureFormat::Emf), proposed);
    }
    QCOMPARE(StateOf(screen), before);
}

void TestPicture::cursorsAndStatistics_data() {
    QTest::addColumn<bool>("cursors");
    QTest::addColumn<bool>("stats");
    QTest::newRow("cursors") << true << false;
    QTest::newRow("statistics line") << false << true;
    QTest::newRow("cursors hide the statistics line") << true << true;
}

// Export Chart and Copy Chart draw what the chart shows: the measuring cursors with their time
// labels, and the statistics line while it is shown (whole, its parts on lines of their own
// where the picture is too narrow for it).
void TestPicture::cursorsAndStatistics() {
    QFETCH(bool, cursors);
    QFETCH(bool, stats);
    fSettings.Stats = stats;
    fHost.Index = 0;
    fHost.Files = [this](int I) { return I == 0 ? &fFile : nullptr; };
    fPage->LoadLogChart(0);
    QStringList want, absent;
    const QString a = DateTimeToStrMs(MSecsToDateTime(SampleMSecs(fFile, 40)));
    const QString b = DateTimeToStrMs(MSecsToDateTime(SampleMSecs(fFile, 200)));
    if (cursors) {
        QVERIFY(fPage->Cursors()->Set(0, SampleMSecs(fFile, 40)));
        QVERIFY(fPage->Cursors()->Set(1, SampleMSecs(fFile, 200)));
        want << a << b;
    } else {
        absent << a << b;
    }
    QTRY_COMPARE(fPage->StatsLine()->isHidden(), !stats || cursors);
    if (stats && !cursors) {
        const QStringList parts = fPage->StatsLine()->text().split(QStringLiteral("    "));
        QCOMPARE(parts.size(), 3); // points, pressure, temperature
        want << parts;
    } else {
        absent << QStringLiteral("Visible range:");
    }
    TLogChart& screen = *fPage->LogChart();
    const int items = screen.itemCount();

    for (const int width : {1000, 500}) {
        fHost.Answer = fDir.filePath(QStringLiteral("overlay-%1.svg").arg(width));
        QCOMPARE(RunExport([&](TPicExportForm& F) {
                     F.BmpCheck->click();
                     F.WidthEdit->setText(QString::number(width));
                     F.HeightEdit->setText(QStringLiteral("400"));
                     F.Button1->click();
                 }),
                 int(QDialog::Accepted));
        const QString text = ReadSvg(ReadOrEmpty(fHost.Answer)).Text;
        for (const QString& s : want)
            QVERIFY2(text.contains(s.trimmed()), qPrintable(s + QStringLiteral(" in:\n") + text));
        for (const QString& s : absent)
            QVERIFY2(!text.contains(s.trimmed()), qPrintable(s));
    }
    // The clipboard's bitmap shows cursor A's green line.
    fPage->CopyButton->click();
    const QImage image =
        qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    bool green = false;
    for (int y = 0; y < image.height() && !green; ++y)
        for (int x = 0; x < image.width(); ++x)
            green |= image.pixel(x, y) == qRgb(0, 128, 0);
    QCOMPARE(green, cursors);
    QCOMPARE(screen.itemCount(), items); // the chart on screen keeps its own
}

void TestPicture::legendNeverClipped_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide") << QSize(1400, 600);
    QTest::newRow("default") << QSize(1000, 600);
    QTest::newRow("narrow") << QSize(420, 300);
    QTest::newRow("very narrow") << QSize(200, 300);
}

// The legend of a picture or page keeps every entry whole within the picture, however long
// the names of logfiles side by side (another pressure type says so in its entry) and however
// narrow the picture: long entries go onto lines of their own, and break at their spaces.
void TestPicture::legendNeverClipped() {
    QFETCH(QSize, size);
    std::array<TLogfile, 3> files;
    std::vector<const TLogfile*> shown;
    for (int k = 0; k < 3; ++k) {
        FillChartFixture(files[std::size_t(k)]);
        files[std::size_t(k)].SetPresstype(std::uint8_t(k));
        files[std::size_t(k)].SetSensorSerialNo(4700 + k);
        shown.push_back(&files[std::size_t(k)]);
    }
    TLogChart screen;
    screen.resize(1000, 600);
    screen.LoadLogCharts(shown, false, false);
    QVERIFY(screen.Series(2)->name().contains(QStringLiteral("absolute as relative")));
    TLogChart copy;
    CopyChart(screen, copy);
    // Laid out twice: a narrow layout leaves nothing behind for a wide one.
    for (const QSize s : {QSize(200, 300), size}) {
        LayOutChart(copy, s);
        copy.replot();
    }
    QCOMPARE(copy.legend->itemCount(), 6);
    QStringList names;
    for (int i = 0; i < copy.legend->itemCount(); ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(copy.legend->item(i));
        QVERIFY(item);
        const QRect r = item->outerRect();
        QVERIFY2(r.left() >= 0 && r.right() < size.width() && r.bottom() < size.height(),
                 qPrintable(QStringLiteral("%1: %2,%3 %4x%5")
                                .arg(item->plottable()->name())
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height())));
        QVERIFY2(r.width() >= copy.legend->item(i)->minimumOuterSizeHint().width(),
                 qPrintable(QStringLiteral("%1 %2 %3 legend %4")
                                .arg(item->plottable()->name())
                                .arg(r.width())
                                .arg(copy.legend->item(i)->minimumOuterSizeHint().width())
                                .arg(copy.legend->outerRect().width())));
        names << item->plottable()->name();
    }
    // Broken only where needed: whole on a wide picture, the same words in any case.
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(names[i].simplified(), screen.Series(i)->name());
        if (size.width() >= 1000) QVERIFY(!names[i].contains(u'\n'));
    }
}

#ifdef TARVO_WITH_APP
// In the window the save dialog opens in the last folder, and a saved picture's folder (with
// its separator) becomes the last folder.
void TestPicture::lastFolderFollowsTheExport() {
    fPage.reset();
    QTemporaryDir temp;
    IsolateWindowEnvironment(temp);
    TMainForm main;
    main.FormShow({});
    TChartPage& page = main.DataSet().Chart();
    ScriptedModal pictureDialog;
    const auto ok = [](QDialog& D) { static_cast<TPicExportForm&>(D).Button1->click(); };
    pictureDialog.Expect(QStringLiteral("PicExportForm"), ok);
    pictureDialog.Expect(QStringLiteral("PicExportForm"), ok);
    auto* settings = main.findChild<TSettingsForm*>();
    QVERIFY(settings);
    settings->SetLastDir(temp.path() + u'/');
    ScriptedDialogs dialogs;
    QVERIFY(QDir(temp.path()).mkpath(QStringLiteral("pictures")));
    const QString file = temp.filePath(QStringLiteral("pictures/chart.bmp"));
    dialogs.Expect(QStringLiteral("Export Chart as Bitmap"), file);
    page.ExpBmpButton->click();
    QVERIFY(QFile::exists(file));
    QCOMPARE(dialogs.Requests.size(), 1);
    QCOMPARE(dialogs.Requests[0].Directory, temp.path() + u'/');
    QCOMPARE(dialogs.Requests[0].DefaultExt, QStringLiteral("bmp"));
    QCOMPARE(settings->LastDir(), temp.filePath(QStringLiteral("pictures")) + u'/');
    dialogs.Expect(QStringLiteral("Export Chart as Bitmap"), QString());
    page.ExpBmpButton->click();
    QCOMPARE(dialogs.Requests[1].Directory, temp.filePath(QStringLiteral("pictures")) + u'/');
}
#endif

void TestPicture::cli_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QSize>("size");
    QTest::newRow("bmp, default size") << QStringList{"-o", "c.bmp"} << 0 << QSize(1000, 600);
    QTest::newRow("png 640x480") << QStringList{"-o", "c.png", "--size", "640x480"} << 0
                                 << QSize(640, 480);
    QTest::newRow("wmf") << QStringList{"-o", "c.wmf", "--size", "800x500"} << 0 << QSize(800, 500);
    QTest::newRow("emf, logfile 2")
        << QStringList{"--logfile", "2", "-o", "c.emf"} << 0 << QSize(1000, 600);
    QTest::newRow("svg") << QStringList{"-o", "c.svg"} << 0 << QSize(1000, 600);
    QTest::newRow("pdf") << QStringList{"-o", "c.pdf"} << 0 << QSize();
    QTest::newRow("unknown extension") << QStringList{"-o", "c.jpg"} << 2 << QSize();
    QTest::newRow("size 0") << QStringList{"-o", "c.png", "--size", "0x10"} << 2 << QSize();
    QTest::newRow("size too large")
        << QStringList{"-o", "c.png", "--size", "16385x10"} << 2 << QSize();
    QTest::newRow("size not WxH") << QStringList{"-o", "c.png", "--size", "640"} << 2 << QSize();
    QTest::newRow("no logfile 5") << QStringList{"--logfile", "5", "-o", "c.png"} << 2 << QSize();
    QTest::newRow("logfiles 2,0, svg")
        << QStringList{"--logfile", "2,0", "-o", "c.svg"} << 0 << QSize(1000, 600);
    QTest::newRow("a logfile twice")
        << QStringList{"--logfile", "0,0", "-o", "c.png"} << 2 << QSize();
    QTest::newRow("no logfile 5 in a list")
        << QStringList{"--logfile", "0,5", "-o", "c.png"} << 2 << QSize();
    QTest::newRow("list not of numbers")
        << QStringList{"--logfile", "0,x", "-o", "c.png"} << 2 << QSize();
    QTest::newRow("unwritable") << QStringList{"-o", "missing/c.png"} << 2 << QSize();
}

// tarvo-cli picture draws through the same classes, without a display; usage and file
// failures exit 2 and leave no file.
void TestPicture::cli() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(TARVO_CLI), {QStringLiteral("make-demo"), QStringLiteral("demo.tvl")});
    QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
    p.start(QStringLiteral(TARVO_CLI),
            QStringList{QStringLiteral("picture"), QStringLiteral("demo.tvl")} + args);
    QVERIFY(p.waitForFinished(60000));
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(p.exitCode() == code, err.constData());
    const QString out = dir.filePath(args[args.indexOf(QStringLiteral("-o")) + 1]);
    if (code != 0) {
        QVERIFY(!QFile::exists(out));
        QVERIFY(err.contains("tarvo-cli: "));
        return;
    }
    const QByteArray data = ReadOrEmpty(out);
    TPictureFormat fmt;
    QVERIFY(PictureFormatFromName(out, fmt));
    if (fmt == TPictureFormat::Bmp || fmt == TPictureFormat::Png)
        QCOMPARE(QImage::fromData(data).size(), size);
    else if (fmt == TPictureFormat::Svg)
        QCOMPARE(QSvgRenderer(data).viewBox(), QRect(QPoint(0, 0), size));
    else if (fmt == TPictureFormat::Pdf)
        QVERIFY(data.startsWith("%PDF-"));
    else
        QCOMPARE(HeaderSize(data, fmt), size);
}

// "--logfile 0,2" draws the logfiles side by side as the window does: the picture is, pixel
// for pixel, that of the same chart class loaded with both; print takes the list as well,
// and commands without a chart of several refuse it.
void TestPicture::cliSeveralLogfiles() {
    QTemporaryDir dir;
    const QString demo = dir.filePath(QStringLiteral("demo.tvl"));
    QCOMPARE(RunCli(QStringLiteral(TARVO_CLI), {"make-demo", demo}).code, 0);
    const QString png = dir.filePath(QStringLiteral("two.png"));
    TCliRun r = RunCli(QStringLiteral(TARVO_CLI),
                       {"picture", demo, "--logfile", "0,2", "-o", png, "--size", "900x500"});
    QVERIFY2(r.code == 0, qPrintable(r.err));

    TTarvo tarvo;
    QCOMPARE(ReadFromFile(tarvo, demo), frOk);
    TLogChart chart;
    chart.resize(900, 500);
    chart.LoadLogCharts({tarvo.GetFile(0), tarvo.GetFile(2)}, false, false);
    QVERIFY(chart.Several());
    QCOMPARE(chart.graphCount(), 3); // the demo's pressure, then pressure and temperature
    QCOMPARE(chart.graph(0)->name(), TLogChart::FileTitle(*tarvo.GetFile(0)) + ": Pressure");
    QCOMPARE(chart.graph(2)->name(), TLogChart::FileTitle(*tarvo.GetFile(2)) + ": Temperature");
    const QImage want = TChartPicture(chart).Bitmap(QSize(900, 500));
    const QImage got = QImage(png).convertToFormat(want.format());
    QCOMPARE(got.size(), want.size());
    QVERIFY(got == want);
    // The picture of one logfile differs: the list was not dropped.
    TLogChart one;
    one.resize(900, 500);
    one.LoadLogChart(tarvo.GetFile(0), false);
    QVERIFY(TChartPicture(one).Bitmap(QSize(900, 500)) != want);

    // --stats: the statistics line below the legend, a line per logfile as the window gives it.
    for (const bool stats : {false, true}) {
        const QString svg = dir.filePath(QStringLiteral("two-%1.svg").arg(stats));
        QStringList args{"picture", demo, "--logfile", "0,2", "-o", svg};
        if (stats) args << "--stats";
        r = RunCli(QStringLiteral(TARVO_CLI), args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString text = ReadSvg(ReadOrEmpty(svg)).Text;
        for (const int k : {0, 2})
            QCOMPARE(text.contains(TLogChart::FileTitle(*tarvo.GetFile(k)) +
                                   QStringLiteral(": Visible range: ")),
                     stats);
    }

    const QString pdf = dir.filePath(QStringLiteral("two.pdf"));
    r = RunCli(QStringLiteral(TARVO_CLI), {"print", demo, "--logfile", "0,2", "-o", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(ReadOrEmpty(pdf).startsWith("%PDF-"));
    r = RunCli(QStringLiteral(TARVO_CLI), {"dump", demo, "--logfile", "0,2"});
    QCOMPARE(r.code, 2);
}

// The dialog at its design size with every control inside (TARVO_GRAB_DIR: a picture of it).
void TestPicture::look() {
    TPicExportForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(380, 184));
    for (QWidget* w : form.findChildren<QWidget*>())
        if (w->isVisible())
            QVERIFY2(form.rect().contains(w->geometry()), qPrintable(w->objectName()));
    QVERIFY(form.WmfCheck->width() >= form.WmfCheck->sizeHint().width());
    const QString dir = qEnvironmentVariable("TARVO_GRAB_DIR");
    if (!dir.isEmpty()) QVERIFY(form.grab().save(dir + QStringLiteral("/picexport.png")));
}

QTEST_MAIN(TestPicture)
#include "test_picture.moc"
