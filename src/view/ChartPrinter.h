// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>

class QPageLayout;
class QPagedPaintDevice;
class QPrinter;
class TLogChart;
class TLogfile;
class TTarvo;

// What the printer tells of its page, in its device units.
struct TPrinterCaps {
    int HorzRes = 0;     // printable width in pixels
    int HorzSizeMM = 0;  // printable width in millimetres
    int PhysOffsetX = 0; // paper edge to printable area, left
    int PhysOffsetY = 0; // paper edge to printable area, top
    int PhysWidth = 0;   // width of the paper
};

// Where chart and header go on the page, in device units from the paper's top left corner.
struct TPrintMetrics {
    int q = 0;  // pixels per millimetre
    int L = 0;  // left offset, at least 20 mm
    int T = 0;  // top offset, at least 15 mm
    int W = 0;  // chart width
    int Hc = 0; // chart height
    int h = 0;  // line height of the header
    int x1 = 0, x2 = 0, x3 = 0, x4 = 0;
    int y0 = 0; // first header line
};

// The page metrics for a chart of ChartWidth x ChartHeight whose header text ("gÜ" in the
// header font) is TextHeight high. Halves round to the even neighbour.
TPrintMetrics ComputePrintMetrics(const TPrinterCaps& Caps, int ChartWidth, int ChartHeight,
                                  int TextHeight);
// The capabilities of Printer's current page layout.
TPrinterCaps ReadPrinterCaps(const QPrinter& Printer);
// The same for a page layout at Resolution dots per inch.
TPrinterCaps ReadPageCaps(const QPageLayout& Layout, int Resolution);

// The printed chart is laid out at this size (3 : 2) before it is scaled onto the paper.
constexpr int PrintChartWidth = 1200;
constexpr int PrintChartHeight = 800;

// The print job title.
QString PrintJobTitle();

// One page: the chart of a logfile and the information header below it. The chart is a
// chart of its own, a copy of what a chart on screen shows, so the chart on screen is never
// changed by printing.
class TChartPrinter {
public:
    // Print details 0 (finest) .. 50 (coarsest): the chart is laid out at 1200 x 800 less
    // that many per cent of its size before it is scaled onto the paper, so coarser detail
    // gives larger texts and fewer scale steps.
    TChartPrinter(const TLogfile& Logfile, const TTarvo& Device, int PrintResolution);

    // The chart to copy (series, colours, axes, markers, hidden curves); without one the
    // page shows the logfile as a chart freshly loaded with its current zoom.
    void SetScreenChart(const TLogChart* Chart) { fScreen = Chart; }
    // Lines below the chart's legend: the statistics line the chart on screen shows.
    void SetNote(const QString& Text) { fNote = Text; }

    // Prints the page on Printer (job title and portrait orientation set here). A PDF printer
    // with a file name writes that file whole or not at all. False with Error set (for a
    // file: its name and the reason) when the page could not be printed or written.
    bool Print(QPrinter& Printer, QString& Error) const;

    // The logical size at which the chart is laid out for a print-detail value.
    static QSize LayoutSize(int PrintResolution);

private:
    // Draws the page on Device, whose page is Layout at Resolution dots per inch.
    bool Paint(QPagedPaintDevice& Device, const QPageLayout& Layout, int Resolution) const;

    const TLogfile& fLogfile;
    const TTarvo& fDevice;
    int fPrintResolution;
    const TLogChart* fScreen = nullptr;
    QString fNote;
};
