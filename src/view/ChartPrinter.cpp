// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ChartPrinter.h"

#include "logdata/OutputFile.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "protocol/Tarvo.h"
#include "view/ChartCopy.h"
#include "view/LogChart.h"
#include <QBuffer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

// Halves to the even neighbour (the default rounding mode).
int RoundEven(double Value) {
    // Ties go to the even integer, so 2.5 gives 2 and 3.5 gives 4; other values round to the
    // nearest integer.
    return int(std::nearbyint(Value));
}

QString PressRange(const TLogfile& L) {
    // A logfile with measurands code 1 gets dashes in place of a pressure range; TempRange below
    // does the same for code 0.
    if (L.Measurands() == 1) return QStringLiteral("- - -");
    return L.PressToStr(L.PMIN_Unit()) + QStringLiteral(" ... ") + L.PressToStr(L.PMAX_Unit()) +
           u' ' + L.PressUnitStr();
}

QString TempRange(const TLogfile& L) {
    if (L.Measurands() == 0) return QStringLiteral("- - -");
    return L.TempToStr(L.TMIN_Unit()) + QStringLiteral(" ... ") + L.TempToStr(L.TMAX_Unit()) +
           u' ' + L.TempUnitStr();
}

} // namespace

QString PrintJobTitle() {
    return QStringLiteral("TarvoView Print Job");
}

TPrintMetrics ComputePrintMetrics(const TPrinterCaps& Caps, int ChartWidth, int ChartHeight,
                                  int TextHeight) {
    TPrintMetrics m;
    // Integer division truncates: 4760 pixels over 201 mm gives q = 23. A zero millimetre width
    // gives q = 0, and then all the millimetre distances below collapse to zero.
    m.q = Caps.HorzSizeMM > 0 ? Caps.HorzRes / Caps.HorzSizeMM : 0;
    // The margin is 20 mm (15 mm at the top), or the printer's unprintable edge when that is
    // larger.
    m.L = std::max(Caps.PhysOffsetX, 20 * m.q);
    m.T = std::max(Caps.PhysOffsetY, 15 * m.q);
    // The same margin is kept on the right, so the chart is centred on the paper.
    m.W = Caps.PhysWidth - 2 * m.L;
    // Keeps the chart's aspect: W = 4000 with 1200 x 800 gives 2666.67, rounded to 2667.
    m.Hc = ChartWidth > 0 ? RoundEven(double(m.W) * ChartHeight / ChartWidth) : 0;
    m.h = RoundEven(TextHeight * 1.7);
    m.x1 = m.L;
    // The value column sits 42.5 mm right of the label column. x3 starts the second label column
    // at the middle of the chart, and x4 is its value column.
    m.x2 = RoundEven(m.L + 42.5 * m.q);
    m.x3 = m.L + m.W / 2;
    m.x4 = RoundEven(m.x3 + 42.5 * m.q);
    // The header starts 10 mm below the chart.
    m.y0 = m.T + m.Hc + 10 * m.q;
    return m;
}

TPrinterCaps ReadPrinterCaps(const QPrinter& Printer) {
    return ReadPageCaps(Printer.pageLayout(), Printer.resolution());
}

TPrinterCaps ReadPageCaps(const QPageLayout& Layout, int Resolution) {
    const QRect full = Layout.fullRectPixels(Resolution);
    const QRect paint = Layout.paintRectPixels(Resolution);
    TPrinterCaps c;
    c.HorzRes = paint.width();
    c.HorzSizeMM = int(std::lround(Layout.paintRect(QPageLayout::Millimeter).width()));
    // The offsets are the distance from the paper edge to the printable area, in device pixels at
    // Resolution.
    c.PhysOffsetX = paint.left() - full.left();
    c.PhysOffsetY = paint.top() - full.top();
    c.PhysWidth = full.width();
    return c;
}

QSize TChartPrinter::LayoutSize(int PrintResolution) {
    // The detail value is clamped to 0 .. 50. For example, 20 gives f = 0.8 and a layout of 960 x
    // 640.
    const double f = 1.0 - std::clamp(PrintResolution, 0, 50) / 100.0;
    return QSize(RoundEven(PrintChartWidth * f), RoundEven(PrintChartHeight * f));
}

TChartPrinter::TChartPrinter(const TLogfile& Logfile, const TTarvo& Device, int PrintResolution)
    : fLogfile(Logfile), fDevice(Device), fPrintResolution(PrintResolution) {}

bool TChartPrinter::Print(QPrinter& Printer, QString& Error) const {
    Printer.setDocName(PrintJobTitle());
    Printer.setPageOrientation(QPageLayout::Portrait);
    // Only a PDF printer with a file name takes the buffered path below. Every other printer is
    // painted on directly.
    const QString file =
        Printer.outputFormat() == QPrinter::PdfFormat ? Printer.outputFileName() : QString();
    if (file.isEmpty()) {
        // A failed paint and a printer left in its error state both count as a failed print.
        if (!Paint(Printer, Printer.pageLayout(), Printer.resolution()) ||
            Printer.printerState() == QPrinter::Error) {
            Error = QStringLiteral("Error printing on ") + Printer.printerName();
            return false;
        }
        return true;
    }
    // A page for a file is made in memory with the printer's page and resolution, and goes
    // to the file through a save file committed only when whole: a full disk or a folder
    // that takes no file leaves an older file of that name as it was.
    QByteArray page;
    {
        QBuffer buffer(&page);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(PrintJobTitle());
        pdf.setCreator(Printer.creator());
        pdf.setPdfVersion(Printer.pdfVersion());
        pdf.setResolution(Printer.resolution());
        pdf.setPageLayout(Printer.pageLayout());
        if (!Paint(pdf, pdf.pageLayout(), pdf.resolution()) || page.isEmpty()) {
            Error = WriteErrorText(file, QStringLiteral("the page could not be drawn"));
            return false;
        }
    }
    TOutputFile out(file);
    if (!out.Open() || out.Device().write(page) != page.size() || !out.Commit()) {
        Error = WriteErrorText(file, out.ErrorString());
        out.Cancel();
        return false;
    }
    return true;
}

bool TChartPrinter::Paint(QPagedPaintDevice& Device, const QPageLayout& Layout,
                          int Resolution) const {
    // The page's own chart, never shown: the chart on screen keeps its layout whatever
    // happens here.
    TLogChart chart;
    chart.setBackground(QBrush(Qt::white));
    // Without a screen chart, a freshly loaded chart of the logfile is copied instead, so both
    // cases go through CopyChart.
    if (fScreen) {
        CopyChart(*fScreen, chart);
    } else {
        TLogChart source;
        source.LoadLogChart(&fLogfile, false);
        CopyChart(source, chart);
    }
    AddChartNote(chart, fNote);
    const TPrinterCaps caps = ReadPageCaps(Layout, Resolution);

    QCPPainter painter;
    if (!painter.begin(&Device)) return false;
    // Coordinates from the paper's corner; the device's own start at its printable area.
    painter.translate(-caps.PhysOffsetX, -caps.PhysOffsetY);

    QFont font = painter.font();
    font.setPointSize(8);
    font.setBold(true);
    painter.setFont(font);
    const TPrintMetrics m =
        ComputePrintMetrics(caps, PrintChartWidth, PrintChartHeight,
                            painter.fontMetrics().boundingRect(QStringLiteral("gÜ")).height());

    const QSize size = LayoutSize(fPrintResolution);
    LayOutChart(chart, size);
    // The chart is laid out at the logical size and scaled onto W x Hc. The save and restore keep
    // that scale and clip away from the header text.
    painter.save();
    painter.translate(m.L, m.T);
    painter.scale(double(m.W) / size.width(), double(m.Hc) / size.height());
    painter.setClipRect(QRect(QPoint(0, 0), size));
    painter.setMode(QCPPainter::pmVectorized);
    chart.toPainter(&painter, size.width(), size.height());
    painter.restore();
    // Vector mode is switched off again for the header text.
    painter.setMode(QCPPainter::pmVectorized, false);

    // Texts at their top left corner, as a line of the header is placed.
    const auto text = [&painter](int X, int Y, const QString& S) {
        // drawText places text on its baseline, so the ascent is added to put the top of the text
        // at Y.
        painter.drawText(QPoint(X, Y + painter.fontMetrics().ascent()), S);
    };
    painter.setFont(font);
    text(m.x1, m.y0, QStringLiteral("Device"));
    text(m.x3, m.y0, QStringLiteral("Record"));

    // The header rows start 4 mm below the titles, one line height apart.
    int y = m.y0 + m.h + 4 * m.q;
    QFont regular = font;
    regular.setBold(false);
    painter.setFont(regular);
    const TLogfile& L = fLogfile;
    // Empty cells are skipped, but y still advances, so a row keeps its place even when it is
    // blank.
    const auto row = [&](const QString& A, const QString& B, const QString& C, const QString& D) {
        if (!A.isEmpty()) text(m.x1, y, A);
        if (!B.isEmpty()) text(m.x2, y, B);
        if (!C.isEmpty()) text(m.x3, y, C);
        if (!D.isEmpty()) text(m.x4, y, D);
        y += m.h;
    };
    row(QStringLiteral("Instrument Type:"), fDevice.DeviceId(), QStringLiteral("Pressure:"),
        PressRange(L));
    row(QStringLiteral("Serial No.:"), QString::number(fDevice.Serial()),
        QStringLiteral("Temperature:"), TempRange(L));
    row(QStringLiteral("Sensor Serial No.:"), QString::number(L.SensorSerialNo()),
        QStringLiteral("Time Period:"), DateTimeToStr(L.StartTime()));
    // The end time goes under the start time, in the value column of "Time Period:".
    row(QStringLiteral("Firmware Rev.:"), fDevice.SoftwareRev(), QString(),
        DateTimeToStr(L.EndTime()));
    row(QString(), QString(), QStringLiteral("No. of Values:"), QString::number(L.Count()));
    // A blank line separates the header from the user information.
    y += m.h;

    struct TEntry {
        QString Name, Value;
    };
    std::vector<TEntry> entries;
    // Only enabled file-info entries are kept. The heading is drawn only when at least one entry
    // is left.
    for (int i = 0; i < FileInfoCount; ++i) {
        TEntry e;
        bool enabled = false;
        TTarvo::DecodeFileInfo(L.GetFileInfo(i), e.Name, e.Value, enabled);
        if (enabled) entries.push_back(e);
    }
    if (!entries.empty()) {
        painter.setFont(font);
        text(m.x1, y, QStringLiteral("User Information"));
        y += m.h + 4 * m.q;
        painter.setFont(regular);
        for (const TEntry& e : entries) {
            text(m.x1, y, e.Name);
            text(m.x2, y, e.Value);
            y += m.h;
        }
    }

    // The page's result is whether the painter could be ended on the device.
    return painter.end();
}
