// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/HoldTestReport.h"

#include "logdata/LogStats.h"
#include "logdata/OutputFile.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "protocol/Tarvo.h"
#include "view/ChartCopy.h"
#include "view/LogChart.h"
#include "view/ModalDialog.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Paper margins in millimetres; a printer's own margin counts where it is wider. The left
// margin leaves room for a punch or a binder.
constexpr double kMarginLeft = 20, kMarginRight = 15, kMarginTop = 15, kMarginBottom = 12;
// The chart's height on paper in millimetres; its width is always the writable area's, so the page
// width alone sets the chart's aspect.
constexpr double kChartHeightMm = 56;
// The chart is laid out this wide (logical pixels) before it is scaled onto the paper.
constexpr int kChartLayoutWidth = 1200;

// The texts of the report in the reader's locale and the logfile's units.
class TFormat {
public:
    // Takes the locale, the pressure decimals and both unit strings once, so that every text of
    // one report is formatted alike; D.Logfile must be set, as it is read here without a check.
    explicit TFormat(const THoldTestReportData& D)
        : fLocale(D.Locale), fDecimals(D.Logfile->PressDecimals()),
          fPressUnit(D.Logfile->PressUnitStr()), fTempUnit(D.Logfile->TempUnitStr()) {
        // Grouped digits are not how the program shows measured values anywhere else.
        fLocale.setNumberOptions(fLocale.numberOptions() | QLocale::OmitGroupSeparator);
    }
    const QLocale& Locale() const { return fLocale; }
    QString PressUnit() const { return fPressUnit; }
    QString TempUnit() const { return fTempUnit; }

    // Fixed-point with the logfile's own pressure decimals and the locale's decimal point, e.g. 2
    // decimals turn 1.5 into "1.50".
    QString PressNumber(double V) const { return fLocale.toString(V, 'f', fDecimals); }
    QString Press(double V) const { return WithUnit(PressNumber(V), fPressUnit); }
    // Only a positive value gets a "+"; a negative one keeps the locale's minus and zero stays
    // unsigned, e.g. -0.3 with two decimals and unit "bar" reads "-0.30 bar".
    QString SignedPress(double V) const {
        return WithUnit((V > 0 ? QStringLiteral("+") : QString()) + PressNumber(V), fPressUnit);
    }
    // Temperatures always take two decimals, whatever the pressure decimals are.
    QString Temp(double V) const { return WithUnit(fLocale.toString(V, 'f', 2), fTempUnit); }
    // Pressure goes through Press; any other measurand is formatted as a temperature.
    QString Value(TMeasurand M, double V) const {
        return M == TMeasurand::Pressure ? Press(V) : Temp(V);
    }
    // A number as the user gave it: no digits added or taken away.
    QString Plain(double V) const {
        // Rounding to ten significant digits first drops binary noise (a typed 0.1 stays 0.1); the
        // shortest form is then printed in the locale, e.g. 0.5 reads "0,5" in a German locale.
        return fLocale.toString(QString::number(V, 'g', 10).toDouble(), 'g',
                                QLocale::FloatingPointShortest);
    }
    QString Percent(double V) const { return fLocale.toString(V, 'f', 2) + QStringLiteral(" %"); }
    // Date in the locale's short format, time in its long one; the sample time is decoded into its
    // parts first rather than converted by Qt.
    QString Time(std::int64_t MSecs) const {
        const TDateParts p = DecodeDateTime(MSecsToDateTime(MSecs));
        QString format = LongTimeFormat(fLocale);
        // Milliseconds are only added for a time that has some, so whole-second samples keep the
        // plain format.
        if (p.MSec != 0) {
            const qsizetype at = format.lastIndexOf(QLatin1String("ss"));
            // "HH:mm:ss" becomes "HH:mm:ss'.'zzz" with the decimal point quoted so the format does
            // not read it as a field; a format without "ss" stays unchanged.
            if (at >= 0)
                format.insert(at + 2, QStringLiteral("'") + fLocale.decimalPoint() +
                                          QStringLiteral("'zzz"));
        }
        return fLocale.toString(QDate(p.Year, p.Month, p.Day), ShortDateFormat(fLocale)) + u' ' +
               fLocale.toString(QTime(p.Hour, p.Minute, p.Second, p.MSec), format);
    }
    QString Duration(std::int64_t MSecs) const {
        // Integer division: DurationText only ever sees whole seconds, the rest is added below.
        QString text = DurationText(MSecs / 1000);
        // Samples less than a second apart: the milliseconds after the seconds.
        if (MSecs % 1000 != 0) {
            // The last character of DurationText's text is dropped and the fraction appended with
            // its own "s": 1500 ms gives the text for 1 second, minus its last character, then
            // ".500s" with the locale's decimal point.
            text.chop(1);
            text += fLocale.decimalPoint() +
                    QStringLiteral("%1s").arg(int(MSecs % 1000), 3, 10, QChar(u'0'));
        }
        return text;
    }

private:
    // An empty unit leaves the bare number, without a trailing space.
    static QString WithUnit(const QString& Number, const QString& Unit) {
        return Unit.isEmpty() ? Number : Number + u' ' + Unit;
    }
    QLocale fLocale;
    int fDecimals;
    QString fPressUnit, fTempUnit;
};

// One label and value for Columns; either may be empty, which still takes a line.
struct TRow {
    QString Label, Value;
};

// Writes the report page by page. A first pass without a painter only measures, so that
// every page can say how many pages there are.
class TReportWriter {
public:
    // Paper and Printable are in device units from the paper's corner; Dpi turns millimetres into
    // those units; Pages is the total from the measuring pass and 0 during that pass.
    TReportWriter(QPagedPaintDevice& Device, QCPPainter* Painter, const QRectF& Paper,
                  const QRectF& Printable, double Dpi, int Pages)
        : fDevice(Device), fP(Painter), fDpi(Dpi), fPages(Pages) {
        // Each side takes whichever of margin and printable edge lies further inward; e.g. at 600
        // dpi the 20 mm left margin is 472.4 units, which wins over a printable left edge at 100.
        const double left = std::max(Printable.left(), Paper.left() + Mm(kMarginLeft));
        const double top = std::max(Printable.top(), Paper.top() + Mm(kMarginTop));
        const double right = std::min(Printable.right(), Paper.right() - Mm(kMarginRight));
        const double bottom = std::min(Printable.bottom(), Paper.bottom() - Mm(kMarginBottom));
        fArea = QRectF(QPointF(left, top), QPointF(right, bottom));
        fY = fArea.top();
        fBase.setPointSizeF(9);
        fBase.setBold(false);
        // No ligatures: the PDF's text stays searchable as typed ("fi", not one glyph).
        fBase.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    }

    // 25.4 mm to the inch: at 600 dpi one millimetre is about 23.6 device units.
    double Mm(double V) const { return V * fDpi / 25.4; }
    double Left() const { return fArea.left(); }
    double Width() const { return fArea.width(); }
    double Y() const { return fY; }
    // Advances past something the caller drew itself; no page break is checked here.
    void Skip(double Height) { fY += Height; }
    int Page() const { return fPage; }
    bool Failed() const { return fFailed; }
    QCPPainter* Painter() const { return fP; }

    QFont Font(double Points, bool Bold) const {
        QFont f = fBase;
        f.setPointSizeF(Points);
        f.setBold(Bold);
        return f;
    }
    QFont Base() const { return fBase; }
    QFont Bold() const { return Font(9, true); }
    QFont Small() const { return Font(7.5, false); }
    // Metrics are taken against the device, so the measuring and drawing passes agree in device
    // units and page breaks fall in the same places.
    double LineHeight(const QFont& F) const { return QFontMetricsF(F, &fDevice).lineSpacing(); }
    double TextWidth(const QFont& F, const QString& S) const {
        return QFontMetricsF(F, &fDevice).horizontalAdvance(S);
    }
    // The height Text takes when wrapped at Width.
    double WrappedHeight(const QFont& F, double Width, const QString& Text) const {
        // An empty text still takes one line, so that rows with empty values keep their height.
        if (Text.isEmpty()) return LineHeight(F);
        // Height 1e6 lets the text wrap without ever being cut off by the box.
        const QRectF r = QFontMetricsF(F, &fDevice)
                             .boundingRect(QRectF(0, 0, Width, 1e6),
                                           int(Qt::TextWordWrap | Qt::AlignLeft), Text);
        return std::max(r.height(), LineHeight(F));
    }

    // Room for Height below the current line: otherwise the next page.
    void Ensure(double Height) {
        // A break only when something is already on this page: a block taller than a page then
        // starts at the top instead of breaking again and again.
        if (fY + Height > Bottom() && fY > fArea.top()) NewPage();
    }
    // Only tests, never breaks; Table uses it per row to do its own break with a repeated heading.
    bool Fits(double Height) const { return fY + Height <= Bottom(); }
    // The footer of the page being left is drawn first; without a painter no device page is added,
    // yet fPage still counts, which is how the measuring pass learns the page total.
    void NewPage() {
        Footer();
        if (fP && !fDevice.newPage()) fFailed = true;
        ++fPage;
        fY = fArea.top();
    }
    // Draws the last page's footer; without it the final page has no page number.
    void Finish() { Footer(); }

    void Text(double X, double Y, double W, const QFont& F, const QString& S,
              Qt::Alignment Align = Qt::AlignLeft) {
        // The measuring pass draws nothing; callers still advance by the height they measured.
        if (!fP) return;
        fP->setFont(F);
        fP->setPen(QPen(Qt::black));
        fP->drawText(QRectF(X, Y, W, LineHeight(F)), int(Align | Qt::AlignTop), S);
    }
    double Wrapped(double X, double Y, double W, const QFont& F, const QString& S) {
        const double h = WrappedHeight(F, W, S);
        if (fP) {
            fP->setFont(F);
            fP->setPen(QPen(Qt::black));
            fP->drawText(QRectF(X, Y, W, h), int(Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop),
                         S);
        }
        return h;
    }
    // Negative X0 or X1 mean the writable area's left or right edge; WidthMm is the pen width in
    // millimetres.
    void Rule(double Y, double WidthMm, double X0 = -1, double X1 = -1) {
        if (!fP) return;
        QPen pen(Qt::black);
        pen.setWidthF(Mm(WidthMm));
        fP->setPen(pen);
        fP->drawLine(QPointF(X0 < 0 ? fArea.left() : X0, Y),
                     QPointF(X1 < 0 ? fArea.right() : X1, Y));
    }

    // A section's heading; Follow is the height that must stay on the page with it.
    void Heading(const QString& S, double Follow) {
        const QFont f = Font(10.5, true);
        const double h = LineHeight(f);
        // Keeps the gap, the heading, the rule and Follow together, so a heading never stands
        // alone at the bottom of a page.
        Ensure(Mm(4) + h + Mm(1.5) + Follow);
        // No gap above a heading that opens a page.
        if (fY > fArea.top()) fY += Mm(3.5);
        Text(Left(), fY, Width(), f, S);
        fY += h;
        Rule(fY + Mm(0.3), 0.25);
        fY += Mm(1.5);
    }

    // Label and value rows in two columns side by side.
    void Columns(const std::vector<TRow>& A, const std::vector<TRow>& B) {
        // Two equal columns 6 mm apart, labels 40 mm wide: a 175 mm area gives 84.5 mm columns
        // with 44.5 mm for each value.
        const double gap = Mm(6), colW = (Width() - gap) / 2, labelW = Mm(40);
        const double valueW = colW - labelW;
        const auto rowHeight = [&](const TRow& R) {
            // The label wraps 1 mm short of its column, leaving a gap before the value; each
            // side's height is the taller of label and value.
            return std::max(WrappedHeight(Bold(), labelW - Mm(1), R.Label),
                            WrappedHeight(fBase, valueW, R.Value)) +
                   Mm(0.5);
        };
        // Rows pair up by index; where one list is shorter, its side stays blank and the row takes
        // the other side's height, so both columns stay level.
        const std::size_t n = std::max(A.size(), B.size());
        for (std::size_t i = 0; i < n; ++i) {
            double h = 0;
            if (i < A.size()) h = std::max(h, rowHeight(A[i]));
            if (i < B.size()) h = std::max(h, rowHeight(B[i]));
            // The check is per row, so a row is never split across pages.
            Ensure(h);
            const auto draw = [&](const TRow& R, double X) {
                Wrapped(X, fY, labelW - Mm(1), Bold(), R.Label);
                Wrapped(X + labelW, fY, valueW, fBase, R.Value);
            };
            if (i < A.size()) draw(A[i], Left());
            if (i < B.size()) draw(B[i], Left() + colW + gap);
            fY += h;
        }
    }

    struct TColumn {
        QString Title;
        // A column of width 0 takes what the fixed columns leave.
        double WidthMm; // 0: the rest
        Qt::Alignment Align;
    };
    // A table with a heading; on a new page the heading and the column titles come again.
    // Intro, if any, is a paragraph between the heading and the column titles.
    void Table(const QString& Title, const std::vector<TColumn>& Columns,
               const std::vector<QStringList>& Rows, const QString& Intro = QString()) {
        const QFont f = fBase, b = Bold();
        double fixed = 0;
        for (const TColumn& c : Columns)
            fixed += Mm(c.WidthMm);
        std::vector<double> x, w;
        double at = Left();
        for (const TColumn& c : Columns) {
            x.push_back(at);
            // The rest has a floor of 10 mm; e.g. the checkpoint table's fixed 137 mm in a 175 mm
            // area leaves 38 mm for its last column.
            w.push_back(c.WidthMm > 0 ? Mm(c.WidthMm) : std::max(Width() - fixed, Mm(10)));
            at += w.back();
        }
        // Padding inside each cell on both sides.
        const double pad = Mm(1.2);
        // Cells are single lines of fixed height; only the column titles wrap.
        const double rowH = LineHeight(f) + Mm(1.0);
        // Titles are bottom-aligned at the tallest title's height, so one-line titles sit on the
        // rule beside wrapped ones.
        const auto head = [&]() {
            double h = 0;
            for (std::size_t i = 0; i < Columns.size(); ++i)
                h = std::max(h, WrappedHeight(b, w[i] - 2 * pad, Columns[i].Title));
            for (std::size_t i = 0; i < Columns.size(); ++i)
                if (fP) {
                    fP->setFont(b);
                    fP->setPen(QPen(Qt::black));
                    fP->drawText(QRectF(x[i] + pad, fY, w[i] - 2 * pad, h),
                                 int(Columns[i].Align | Qt::AlignBottom | Qt::TextWordWrap),
                                 Columns[i].Title);
                }
            fY += h + Mm(0.6);
            Rule(fY, 0.3);
            fY += Mm(0.6);
        };
        const double introH = Intro.isEmpty() ? 0 : WrappedHeight(fBase, Width(), Intro) + Mm(1);
        // The intro, the column titles and two rows must fit with the heading, so a table never
        // starts with its heading alone.
        Heading(Title, introH + 2 * rowH + Mm(6));
        if (!Intro.isEmpty()) fY += Wrapped(Left(), fY, Width(), fBase, Intro) + Mm(1);
        head();
        bool shade = false;
        for (const QStringList& row : Rows) {
            // A row that does not fit starts a new page with a continued heading and the column
            // titles; shading restarts so each page's first row is unshaded.
            if (!Fits(rowH)) {
                NewPage();
                Heading(Title + QStringLiteral(" (continued)"), 2 * rowH + Mm(6));
                head();
                shade = false;
            }
            // Every other row lightly shaded, which prints on any printer.
            if (fP && shade) fP->fillRect(QRectF(Left(), fY, Width(), rowH), QColor(235, 235, 235));
            shade = !shade;
            // Extra cells beyond the columns are ignored, and a short row leaves its last columns
            // empty.
            for (std::size_t i = 0; i < Columns.size() && i < std::size_t(row.size()); ++i)
                Text(x[i] + pad, fY + Mm(0.5), w[i] - 2 * pad, f, row[int(i)], Columns[i].Align);
            fY += rowH;
        }
        Rule(fY, 0.3);
        fY += Mm(1);
    }

private:
    // Content stops one small line plus 3 mm above the area's bottom, which keeps room for the
    // footer and its rule.
    double Bottom() const { return fArea.bottom() - LineHeight(Small()) - Mm(3); }
    void Footer() {
        if (!fP) return;
        const QFont s = Small();
        const double y = fArea.bottom() - LineHeight(s);
        Rule(y - Mm(1), 0.15);
        Text(Left(), y, Width(), s, FooterText);
        // The total is the larger of the measured and the current page, so the footer never reads
        // "Page 5 of 4".
        Text(Left(), y, Width(), s,
             QStringLiteral("Page %1 of %2").arg(fPage).arg(std::max(fPages, fPage)),
             Qt::AlignRight);
    }

public:
    // Must be set before the first page break, since each break draws the footer of the page it
    // leaves.
    QString FooterText;

private:
    QPagedPaintDevice& fDevice;
    QCPPainter* fP;
    double fDpi;
    int fPages;
    QRectF fArea;
    // The top of the next line to be written, in device units.
    double fY = 0;
    // Counted from 1; after Finish it is the number of pages written.
    int fPage = 1;
    // Set when the device refused a new page; checked after the drawing pass.
    bool fFailed = false;
    QFont fBase;
};

// The chart of the test window with the checkpoints marked, in Rect (device units).
void DrawChart(TReportWriter& W, const THoldTestReportData& D, const QRectF& Rect) {
    // The measuring pass draws no chart; the caller reserves its height either way.
    QCPPainter* painter = W.Painter();
    if (!painter) return;
    const TLogfile& file = *D.Logfile;
    const THoldTestResult& r = D.Result;

    // Black and grey: the curves are told apart by their line and the legend, not by colour.
    TLogChart source;
    // The source chart is loaded in print colours; the copy below, white and in the report's
    // locale, is the one drawn.
    source.SetColors(Qt::black, QColor(96, 96, 96));
    source.LoadLogChart(&file, false);
    TLogChart chart;
    chart.setBackground(QBrush(Qt::white));
    chart.setLocale(D.Locale); // the scales' numbers as the rest of the page
    CopyChart(source, chart);
    // A tested logfile holds pressure: series 0 on its axis, temperature (if any) series 1.
    if (chart.SeriesCount() < 1) return;
    QCPAxis* press = chart.Series(0)->valueAxis();
    // The temperature axis is only looked up for a second series; it may be the pressure axis
    // itself, which is checked before scaling it.
    QCPAxis* temp = chart.SeriesCount() > 1 ? chart.Series(1)->valueAxis() : nullptr;
    // The first series is solid black and thicker, every further one thinner, grey and dashed.
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        QPen pen = chart.Series(i)->pen();
        pen.setColor(i == 0 ? Qt::black : QColor(96, 96, 96));
        pen.setWidthF(i == 0 ? 2.0 : 1.5);
        if (i > 0) pen.setStyle(Qt::DashLine);
        chart.Series(i)->setPen(pen);
    }

    // The window with a little room at either end, so that the first and last marks show.
    const double k0 = MSecsToChartKey(r.FirstMSecs), k1 = MSecsToChartKey(r.LastMSecs);
    // 3 % of the window's key span is added on each side, so rings at the window's very ends are
    // not cut off.
    const double pad = (k1 - k0) * 0.03;
    TLogChart::SetTimeRange(chart.xAxis, k0 - pad, k1 + pad, 1);
    // Minimum and maximum over the window's points r.First to r.Last.
    const TRangeStats stats = RangeStats(file, r.First, r.Last);
    if (stats.HasPressure) {
        // The curve and the lowest end pressure the criterion allows.
        double lo = std::min(stats.Pressure.Min, r.StartPressure - r.AllowedDrop);
        double hi = stats.Pressure.Max;
        const double span = hi - lo;
        // 25 % of the span below, 15 % above, leaving room for the label under the line; e.g. lo
        // 9.5 and hi 10.0 give 9.375 to 10.075.
        TLogChart::SetAxisRange(press, lo - span * 0.25, hi + span * 0.15);
    }
    // The temperature axis is only scaled when it is separate from the pressure axis, with 10 % of
    // its span on either side.
    if (temp && temp != press && stats.HasTemperature) {
        const double span = stats.Temperature.Max - stats.Temperature.Min;
        TLogChart::SetAxisRange(temp, stats.Temperature.Min - span * 0.1,
                                stats.Temperature.Max + span * 0.1);
    }

    // The layout height keeps Rect's aspect at the fixed layout width: a 175 by 56 mm rectangle
    // lays out at 1200 by 384.
    const QSize size(kChartLayoutWidth,
                     int(std::lround(kChartLayoutWidth * Rect.height() / Rect.width())));
    LayOutChart(chart, size);
    painter->save();
    painter->translate(Rect.topLeft());
    // From here on, drawing is in layout pixels, scaled onto Rect in device units.
    painter->scale(Rect.width() / size.width(), Rect.height() / size.height());
    painter->setClipRect(QRect(QPoint(0, 0), size));
    // Vectorized mode keeps the chart as vector drawing on the page.
    painter->setMode(QCPPainter::pmVectorized);
    chart.toPainter(painter, size.width(), size.height());

    // Lines of the criterion and the checkpoints, over the curves in the plot's rectangle.
    const QRect plot = chart.axisRect()->rect();
    painter->setClipRect(plot);
    // Labels above the line, or below it (Below) where two lines may lie close together.
    const auto hLine = [&](double Value, Qt::PenStyle Style, const QString& Label, bool Below) {
        // A value outside the plotted range draws neither line nor label.
        const double y = press->coordToPixel(Value);
        if (y < plot.top() || y > plot.bottom()) return;
        QPen pen(Qt::black, 1.2, Style);
        painter->setPen(pen);
        painter->drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        QFont f = painter->font();
        f.setPixelSize(13);
        f.setBold(false);
        painter->setFont(f);
        // Right of the first checkpoint's ring, which stands at the left edge.
        const double x0 =
            r.Checkpoints.empty()
                ? plot.left() + 6
                : chart.xAxis->coordToPixel(MSecsToChartKey(r.Checkpoints[0].MSecs)) + 16;
        // A Below label goes under the line when 18 pixels fit there; any other label goes above
        // unless the line is within 18 pixels of the plot's top.
        const bool below = Below ? y + 18 <= plot.bottom() : y - 18 < plot.top();
        const QRectF box(x0, below ? y + 2 : y - 18, plot.right() - x0 - 6, 16);
        // Only the text's own width is blanked white, so the curve stays visible beside the label.
        painter->fillRect(QRectF(box.left(), box.top(),
                                 QFontMetricsF(f).horizontalAdvance(Label) + 4, box.height()),
                          Qt::white);
        painter->drawText(box.adjusted(2, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter), Label);
    };
    {
        const TFormat fmt(D);
        // The allowed line labels below and the nominal line above, so their labels do not overlap
        // when both lines lie close.
        hLine(r.StartPressure - r.AllowedDrop, Qt::DashDotLine,
              QStringLiteral("Lowest end pressure allowed: ") +
                  fmt.Press(r.StartPressure - r.AllowedDrop),
              true);
        if (r.HasNominal)
            hLine(r.Nominal, Qt::DashLine,
                  QStringLiteral("Nominal pressure: ") + fmt.Press(r.Nominal), false);
        QFont f = painter->font();
        f.setPixelSize(12);
        f.setBold(true);
        painter->setFont(f);
        const double radius = 9;
        for (std::size_t i = 0; i < r.Checkpoints.size(); ++i) {
            const THoldCheckpoint& c = r.Checkpoints[i];
            const double x = chart.xAxis->coordToPixel(MSecsToChartKey(c.MSecs));
            const double y = press->coordToPixel(c.Pressure);
            painter->setPen(QPen(QColor(80, 80, 80), 1, Qt::DotLine));
            painter->drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            // A numbered ring above the point, and the point itself: the table's numbers.
            const QPointF centre(x, std::max(y - radius - 8, double(plot.top()) + radius + 1));
            painter->setPen(QPen(Qt::black, 1.5));
            painter->setBrush(Qt::white);
            painter->drawEllipse(centre, radius, radius);
            painter->drawText(
                QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                int(Qt::AlignCenter), QString::number(i));
            painter->setBrush(Qt::black);
            painter->drawEllipse(QPointF(x, y), 3.5, 3.5);
            painter->setBrush(Qt::NoBrush);
        }
    }
    // Restores the translation, scale and clip, so the frame below is drawn in device units around
    // Rect.
    painter->restore();
    painter->setMode(QCPPainter::pmVectorized, false);
    // A frame around the chart, so that it holds together on paper.
    QPen frame(Qt::black);
    frame.setWidthF(W.Mm(0.2));
    painter->setPen(frame);
    painter->drawRect(Rect);
}

// The whole report; Painter null only measures. The number of pages it takes.
int WriteReport(TReportWriter& W, const THoldTestReportData& D) {
    const TLogfile& file = *D.Logfile;
    // The given device, else the logfile's owner; it may still be null, which leaves the
    // instrument rows empty.
    const TTarvo* device = D.Device ? D.Device : file.Owner();
    const THoldTestInput& in = D.Input;
    const THoldTestResult& r = D.Result;
    const TFormat fmt(D);
    // Set before anything is written, since the first page break already draws this footer.
    W.FooterText = QStringLiteral("Pressure hold test  \u2022  sensor %1  \u2022  %2 to %3")
                       .arg(file.SensorSerialNo())
                       .arg(fmt.Time(r.FirstMSecs), fmt.Time(r.LastMSecs));

    // Title.
    const QFont title = W.Font(16, true);
    W.Text(W.Left(), W.Y(), W.Width(), title, QStringLiteral("Pressure Hold Test Report"));
    W.Skip(W.LineHeight(title) + W.Mm(2));

    // The result in large letters, framed; a test not passed has a heavy frame and its reasons.
    {
        // The result box comes first on page one and is drawn without a page check.
        const QFont big = W.Font(22, true);
        const double pad = W.Mm(3);
        // The reasons of HoldTestReasons, with values and times as the rest of the page shows
        // them.
        QStringList lines;
        // Both reasons can apply at once; each gets its own line.
        if (r.DropExceeded)
            lines << QStringLiteral("The pressure dropped by %1%2, more than the allowed %3.")
                         .arg(fmt.Press(r.Drop),
                              r.HasCorrectedChange
                                  ? QStringLiteral(" after the temperature correction")
                                  : QString(),
                              fmt.Press(r.AllowedDrop));
        if (r.BelowNominal)
            lines << QStringLiteral("The minimum pressure %1 at %2 lies below the nominal "
                                    "pressure %3.")
                         .arg(fmt.Press(r.MinPressure), fmt.Time(r.MinMSecs), fmt.Press(r.Nominal));
        // A passed test also lists why it passed, with the nominal line only when a nominal was
        // given.
        if (r.Passed) {
            lines << QStringLiteral("The pressure dropped by %1, within the allowed %2%3.")
                         .arg(fmt.Press(r.Drop), fmt.Press(r.AllowedDrop),
                              r.HasCorrectedChange
                                  ? QStringLiteral(" (after the temperature correction)")
                                  : QString());
            if (r.HasNominal)
                lines << QStringLiteral("The minimum pressure %1 stayed at or above the nominal "
                                        "pressure %2.")
                             .arg(fmt.Press(r.MinPressure), fmt.Press(r.Nominal));
        }
        const double textW = W.Width() - 2 * pad;
        double reasonsH = 0;
        for (const QString& l : lines)
            reasonsH += W.WrappedHeight(W.Base(), textW - W.Mm(4), l);
        // Padding, the "Result" caption, the verdict, 1 mm, the wrapped reasons and padding again;
        // the text below is placed in the same order.
        const double h =
            pad + W.LineHeight(W.Small()) + W.LineHeight(big) + W.Mm(1) + reasonsH + pad;
        const double top = W.Y();
        if (QCPPainter* p = W.Painter()) {
            QPen pen(Qt::black);
            // A failed test gets a 1.2 mm frame instead of 0.35 mm.
            pen.setWidthF(W.Mm(r.Passed ? 0.35 : 1.2));
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            // Inset by half the pen width so the stroke stays inside the writable area.
            const double inset = pen.widthF() / 2;
            p->drawRect(
                QRectF(W.Left() + inset, top + inset, W.Width() - 2 * inset, h - 2 * inset));
        }
        double y = top + pad;
        W.Text(W.Left() + pad, y, textW, W.Small(), QStringLiteral("Result"));
        y += W.LineHeight(W.Small());
        W.Text(W.Left() + pad, y, textW, big,
               r.Passed ? QStringLiteral("Passed") : QStringLiteral("Not passed"));
        y += W.LineHeight(big) + W.Mm(1);
        for (const QString& l : lines) {
            // The dash hangs in its own 4 mm column; wrapped reason lines stay indented past it.
            W.Text(W.Left() + pad, y, W.Mm(4), W.Base(), QStringLiteral("\u2013"));
            y += W.Wrapped(W.Left() + pad + W.Mm(4), y, textW - W.Mm(4), W.Base(), l);
        }
        W.Skip(h);
    }

    // The instrument, the logfile and the test's settings.
    {
        std::vector<TRow> a{
            {QStringLiteral("Instrument:"), device ? device->DeviceId() : QString()},
            {QStringLiteral("Serial No.:"),
             device && device->Serial() ? QString::number(device->Serial()) : QString()},
            {QStringLiteral("Sensor Serial No.:"), QString::number(file.SensorSerialNo())},
            {QStringLiteral("Logfile start:"), fmt.Time(DateTimeToMSecs(file.StartTime()))},
            {QStringLiteral("Test from:"), fmt.Time(r.FirstMSecs)},
            {QStringLiteral("Test to:"), fmt.Time(r.LastMSecs)},
            {QStringLiteral("Duration:"), fmt.Duration(r.LastMSecs - r.FirstMSecs)}};
        std::vector<TRow> b{
            {QStringLiteral("Nominal pressure:"),
             r.HasNominal ? fmt.Press(r.Nominal) : QStringLiteral("none")},
            {QStringLiteral("Allowed drop:"),
             in.MaxDropPercent ? QStringLiteral("%1 (%2 % of start)")
                                     .arg(fmt.Press(r.AllowedDrop), fmt.Plain(in.MaxDrop))
                               : fmt.Press(r.AllowedDrop)},
            {QStringLiteral("Start and end:"),
             in.AverageSeconds > 0 ? QStringLiteral("means over %1 s (%2 and %3 points)")
                                         .arg(fmt.Plain(in.AverageSeconds))
                                         .arg(r.StartPoints)
                                         .arg(r.EndPoints)
                                   : QStringLiteral("the first and the last point")}};
        if (in.HasTempCoefficient)
            b.push_back({QStringLiteral("Temperature coefficient:"),
                         QStringLiteral("%1 %2/%3")
                             .arg(fmt.Plain(in.TempCoefficient), fmt.PressUnit(), fmt.TempUnit())});
        b.push_back({QStringLiteral("Checkpoints:"),
                     QStringLiteral("%1 equal intervals").arg(in.Checkpoints)});
        // The count shown is the difference between the last and the first point index.
        b.push_back({QStringLiteral("Points:"), QString::number(r.Last - r.First)});
        // Follow 0 is enough here: Columns checks each row itself.
        W.Heading(QStringLiteral("Instrument and test"), 0);
        W.Columns(a, b);
    }

    // What was measured.
    {
        std::vector<TRow> a{
            {QStringLiteral("Start pressure:"), fmt.Press(r.StartPressure)},
            {QStringLiteral("End pressure:"), fmt.Press(r.EndPressure)},
            {QStringLiteral("Change:"),
             fmt.SignedPress(r.Change) +
                 (r.StartPressure != 0 ? QStringLiteral(" (") +
                                             fmt.Percent(r.Change / r.StartPressure * 100.0) + u')'
                                       : QString())},
            {QStringLiteral("Direction:"),
             r.Direction == THoldDirection::Falling  ? QStringLiteral("falling")
             : r.Direction == THoldDirection::Rising ? QStringLiteral("rising")
                                                     : QStringLiteral("stable")}};
        if (r.HasCorrectedChange)
            a.push_back({QStringLiteral("Corrected change:"), fmt.SignedPress(r.CorrectedChange)});
        a.push_back({QStringLiteral("Minimum pressure:"), fmt.Press(r.MinPressure)});
        a.push_back({QStringLiteral("Minimum at:"), fmt.Time(r.MinMSecs)});
        std::vector<TRow> b;
        if (r.HasTemperature) {
            b = {
                {QStringLiteral("Start temperature:"), fmt.Temp(r.StartTemperature)},
                {QStringLiteral("End temperature:"), fmt.Temp(r.EndTemperature)},
                {QStringLiteral("Temperature change:"),
                 (r.EndTemperature > r.StartTemperature ? QStringLiteral("+") : QString()) +
                     fmt.Temp(r.EndTemperature - r.StartTemperature)},
                {QStringLiteral("Temperature range:"),
                 fmt.Temp(r.MinTemperature) + QStringLiteral(" to ") + fmt.Temp(r.MaxTemperature)}};
        } else {
            b = {{QStringLiteral("Temperature:"), QStringLiteral("not recorded")}};
        }
        W.Heading(QStringLiteral("Measured"), 0);
        W.Columns(a, b);
    }

    // The logfile's own entries (site, section, medium ...), as its properties show them.
    {
        std::vector<TRow> entries;
        for (int i = 0; i < FileInfoCount; ++i) {
            QString name, value;
            bool enabled = false;
            // Only entries whose decoding reports them enabled are listed.
            TTarvo::DecodeFileInfo(file.GetFileInfo(i), name, value, enabled);
            if (enabled) entries.push_back({name + u':', value});
        }
        if (!entries.empty()) {
            // The left column takes the larger half: five entries go three left and two right.
            const std::size_t half = (entries.size() + 1) / 2;
            W.Heading(QStringLiteral("Information"), 0);
            W.Columns(std::vector<TRow>(entries.begin(), entries.begin() + std::ptrdiff_t(half)),
                      std::vector<TRow>(entries.begin() + std::ptrdiff_t(half), entries.end()));
        }
    }

    // The chart of the window.
    {
        const QString note =
            QStringLiteral("Numbered rings mark the checkpoints of the table below. Dash-dot "
                           "line: the lowest end pressure the allowed drop admits") +
            (r.HasNominal ? QStringLiteral("; dashed line: the nominal pressure.")
                          : QStringLiteral("."));
        const double chartH = W.Mm(kChartHeightMm);
        const double noteH = W.WrappedHeight(W.Small(), W.Width(), note);
        // The heading keeps the chart, its 1 mm gap and the note together on one page.
        W.Heading(QStringLiteral("Chart of the test window"), chartH + W.Mm(1) + noteH);
        // Drawn at the current line; the space is only skipped afterwards.
        DrawChart(W, D, QRectF(W.Left(), W.Y(), W.Width(), chartH));
        W.Skip(chartH + W.Mm(1));
        W.Skip(W.Wrapped(W.Left(), W.Y(), W.Width(), W.Small(), note));
    }

    // The checkpoints.
    {
        // The unit with a leading space, or empty; mid(1) below drops that space for column titles
        // such as "Pressure [bar]".
        const QString pu = fmt.PressUnit().isEmpty() ? QString() : u' ' + fmt.PressUnit();
        std::vector<QStringList> rows;
        for (std::size_t i = 0; i < r.Checkpoints.size(); ++i) {
            const THoldCheckpoint& c = r.Checkpoints[i];
            // Checkpoint 0 has no delta and shows an en dash; a positive delta gets a "+".
            rows.push_back({QString::number(i), fmt.Time(c.MSecs), fmt.PressNumber(c.Pressure),
                            c.HasDelta ? (c.Delta > 0 ? QStringLiteral("+") : QString()) +
                                             fmt.PressNumber(c.Delta)
                                       : QStringLiteral("\u2013"),
                            c.Faster ? QStringLiteral("faster") : QString()});
        }
        W.Table(QStringLiteral("Checkpoints"),
                {{QStringLiteral("No."), 12, Qt::AlignRight},
                 {QStringLiteral("Time"), 55, Qt::AlignLeft},
                 {QStringLiteral("Pressure") + (pu.isEmpty() ? QString() : " [" + pu.mid(1) + ']'),
                  35, Qt::AlignRight},
                 {QStringLiteral("Delta") + (pu.isEmpty() ? QString() : " [" + pu.mid(1) + ']'), 35,
                  Qt::AlignRight},
                 {QStringLiteral("Loss speeds up"), 0, Qt::AlignLeft}},
                rows);
    }

    // The excursions beyond the limits, where limits were given.
    for (const THoldTestReportLimits& l : D.Limits) {
        // One section per limits entry, titled by its measurand.
        const bool pressure = l.Which == TMeasurand::Pressure;
        const QString what = pressure ? QStringLiteral("Pressure") : QStringLiteral("Temperature");
        QStringList limits;
        if (l.Limits.HasHigh) limits << QStringLiteral("high ") + fmt.Value(l.Which, l.Limits.High);
        if (l.Limits.HasLow) limits << QStringLiteral("low ") + fmt.Value(l.Which, l.Limits.Low);
        std::vector<QStringList> rows;
        // Excursions are numbered from 1.
        int n = 0;
        for (const TExcursion& e : l.Excursions.Events)
            rows.push_back(
                {QString::number(++n),
                 e.Side == TLimitSide::High ? QStringLiteral("above") : QStringLiteral("below"),
                 fmt.Time(e.FirstMSecs), fmt.Time(e.LastMSecs), QString::number(e.Points),
                 fmt.Duration(e.DurationMs), fmt.Value(l.Which, e.Extreme)});
        // e.g. "Limits: high 10.00 bar. 2 excursions, 14 points outside, " then the total time
        // outside.
        const QString summary =
            QStringLiteral("Limits: %1. ")
                .arg(limits.isEmpty() ? QStringLiteral("none")
                                      : limits.join(QStringLiteral(", "))) +
            (l.Excursions.Events.empty()
                 ? QStringLiteral("No excursions.")
                 : QStringLiteral("%1 %2, %3 points outside, %4 outside.")
                       .arg(l.Excursions.Events.size())
                       .arg(l.Excursions.Events.size() == 1 ? QStringLiteral("excursion")
                                                            : QStringLiteral("excursions"))
                       .arg(l.Excursions.PointsOutside)
                       .arg(fmt.Duration(l.Excursions.TimeOutsideMs)));
        const QString title = what + QStringLiteral(" limits");
        // Without excursions only the heading and the summary are written, no empty table.
        if (rows.empty()) {
            W.Heading(title, W.LineHeight(W.Base()));
            W.Skip(W.Wrapped(W.Left(), W.Y(), W.Width(), W.Base(), summary));
            continue;
        }
        W.Table(title,
                {{QStringLiteral("No."), 10, Qt::AlignRight},
                 {QStringLiteral("Side"), 14, Qt::AlignLeft},
                 {QStringLiteral("From"), 40, Qt::AlignLeft},
                 {QStringLiteral("To"), 40, Qt::AlignLeft},
                 {QStringLiteral("Points"), 16, Qt::AlignRight},
                 {QStringLiteral("Duration"), 25, Qt::AlignRight},
                 {QStringLiteral("Extreme"), 0, Qt::AlignRight}},
                rows, summary);
    }

    // Signatures: two rows of name, date and signature lines, kept together on one page.
    {
        const double rowH = W.Mm(11);
        // The heading keeps both signature rows with it, so they never split across pages.
        W.Heading(QStringLiteral("Signatures"), 2 * rowH);
        const double labelW = W.Mm(26), gap = W.Mm(5);
        const double nameW = W.Mm(55), dateW = W.Mm(30);
        // The signature line takes whatever width name, date and the two gaps leave.
        const double sigW = W.Width() - labelW - nameW - dateW - 2 * gap;
        for (const QString& who : {QStringLiteral("Tested by"), QStringLiteral("Witness")}) {
            // The label sits on the line, 9 mm below the row's top; the captions go just below
            // each line.
            const double lineY = W.Y() + W.Mm(9);
            W.Text(W.Left(), lineY - W.LineHeight(W.Bold()), labelW, W.Bold(), who);
            double x = W.Left() + labelW;
            for (const auto& [caption, width] : {std::pair{QStringLiteral("Name"), nameW},
                                                 std::pair{QStringLiteral("Date"), dateW},
                                                 std::pair{QStringLiteral("Signature"), sigW}}) {
                W.Rule(lineY, 0.2, x, x + width);
                W.Text(x, lineY + W.Mm(0.8), width, W.Small(), caption);
                x += width + gap;
            }
            W.Skip(rowH);
        }
    }
    W.Finish();
    // Used by the measuring pass as the page total for the drawing pass.
    return W.Page();
}

// Draws the report on Device, whose page is Layout at Resolution dots per inch.
bool PaintReport(QPagedPaintDevice& Device, const QPageLayout& Layout, int Resolution,
                 const THoldTestReportData& D) {
    // Both rectangles at the given resolution; the printable one may be offset within the full
    // paper.
    const QRectF full = Layout.fullRectPixels(Resolution);
    const QRectF paint = Layout.paintRectPixels(Resolution);
    // Coordinates from the paper's corner; the device's own start at its printable area.
    const QRectF paper(0, 0, full.width(), full.height());
    // The printable area expressed from the paper's corner, as TReportWriter expects.
    const QRectF printable(paint.left() - full.left(), paint.top() - full.top(), paint.width(),
                           paint.height());
    int pages = 0;
    {
        // The measuring pass has no painter and only counts pages.
        TReportWriter measure(Device, nullptr, paper, printable, Resolution, 0);
        pages = WriteReport(measure, D);
    }
    QCPPainter painter;
    if (!painter.begin(&Device)) return false;
    // The device's coordinates start at its printable area; this shift lets the writer use paper
    // coordinates.
    painter.translate(-printable.left(), -printable.top());
    TReportWriter w(Device, &painter, paper, printable, Resolution, pages);
    WriteReport(w, D);
    // Success needs the painter to end cleanly and every page break to have worked.
    return painter.end() && !w.Failed();
}

bool Usable(const THoldTestReportData& D, QString* Error) {
    // A report needs a logfile and an evaluated result; otherwise Error, if given, says so.
    if (D.Logfile && D.Result.Ok) return true;
    if (Error) *Error = QStringLiteral("No evaluated test to report");
    return false;
}

// A PDF of Layout at Resolution in memory; empty when it could not be drawn.
QByteArray PdfBytes(const THoldTestReportData& D, const QPageLayout& Layout, int Resolution,
                    const QString& Creator) {
    // The PDF is written into memory first, so that a file is only written once the drawing has
    // succeeded.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives only in this block, which ends before the bytes are handed back.
        QPdfWriter pdf(&buffer);
        pdf.setTitle(HoldTestReportTitle());
        if (!Creator.isEmpty()) pdf.setCreator(Creator);
        pdf.setResolution(Resolution);
        pdf.setPageLayout(Layout);
        // The layout and resolution are read back from the writer, so that drawing uses what it
        // actually took.
        if (!PaintReport(pdf, pdf.pageLayout(), pdf.resolution(), D)) return QByteArray();
    }
    return bytes;
}

// Empty bytes mean the drawing failed; that is reported without touching the file.
bool WriteWhole(const QString& FileName, const QByteArray& Bytes, QString* Error) {
    if (Bytes.isEmpty()) {
        if (Error)
            *Error = WriteErrorText(FileName, QStringLiteral("the report could not be drawn"));
        return false;
    }
    TOutputFile out(FileName);
    // Any failing step cancels the output file, so only a complete write is committed.
    if (!out.Open() || out.Device().write(Bytes) != Bytes.size() || !out.Commit()) {
        if (Error) *Error = WriteErrorText(FileName, out.ErrorString());
        out.Cancel();
        return false;
    }
    return true;
}
} // namespace

QString HoldTestReportTitle() {
    return QStringLiteral("Pressure Hold Test Report");
}

bool PrintHoldTestReport(QPrinter& Printer, const THoldTestReportData& D, QString* Error) {
    if (!Usable(D, Error)) return false;
    // The paper stays as chosen in the print dialog (the pages flow onto a Letter sheet as
    // well); the report is portrait.
    Printer.setDocName(HoldTestReportTitle());
    Printer.setPageOrientation(QPageLayout::Portrait);
    // A printer set to PDF with a file name writes through the save path; all others are painted
    // directly.
    const QString file =
        Printer.outputFormat() == QPrinter::PdfFormat ? Printer.outputFileName() : QString();
    if (file.isEmpty()) {
        // A printer left in its error state counts as a failure even when painting itself returned
        // true.
        if (!PaintReport(Printer, Printer.pageLayout(), Printer.resolution(), D) ||
            Printer.printerState() == QPrinter::Error) {
            if (Error) *Error = QStringLiteral("Error printing on ") + Printer.printerName();
            return false;
        }
        return true;
    }
    // A file goes through a save file, committed only when whole.
    return WriteWhole(
        file, PdfBytes(D, Printer.pageLayout(), Printer.resolution(), Printer.creator()), Error);
}

bool SaveHoldTestReportPdf(const THoldTestReportData& D, const QString& FileName, QString* Error) {
    if (!Usable(D, Error)) return false;
    // A4 portrait with no page margins, so the report's own margins are the only ones.
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    return WriteWhole(FileName, PdfBytes(D, a4, 600, QStringLiteral("TarvoView")), Error);
}

bool ExecHoldTestReportPrint(QWidget* Parent, const THoldTestReportData& D, QString* Error) {
    // A cancelled dialog or a missing result returns false with Error left empty, unlike a failed
    // print.
    if (Error) Error->clear();
    if (!D.Logfile || !D.Result.Ok) return false;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, Parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    return PrintHoldTestReport(printer, D, Error);
}
