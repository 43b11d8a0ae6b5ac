// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ChartCopy.h"

#include "view/ChartLimits.h"
#include "view/LogChart.h"
#include "view/SummaryGraph.h"

#include <algorithm>
#include <cmath>

namespace {
// Point sizes follow the device's resolution; the chart's texts must follow its own
// scaling onto the paper instead, so they are given in pixels of its screen.
QFont PixelFont(QFont Font, double Dpi) {
    if (Font.pixelSize() <= 0)
        Font.setPixelSize(std::max(1, int(std::lround(Font.pointSizeF() * Dpi / 72.0))));
    return Font;
}

// The legend in a centred row below the plot, entries side by side.
void MoveLegendBelow(TLogChart& Chart) {
    QCPLayoutGrid* layout = Chart.plotLayout();
    if (auto* side = qobject_cast<QCPLayoutGrid*>(layout->element(0, 1))) {
        side->take(Chart.legend);
        layout->remove(side);
    }
    layout->simplify();
    auto* row = new QCPLayoutGrid;
    layout->addElement(1, 0, row);
    row->addElement(0, 0, new QCPLayoutElement(&Chart));
    row->addElement(0, 1, Chart.legend);
    row->addElement(0, 2, new QCPLayoutElement(&Chart));
    row->setColumnStretchFactors({1, 0.001, 1});
    layout->setRowStretchFactors({1, 0.001});
    Chart.legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    Chart.legend->setColumnSpacing(24);
    Chart.legend->setMinimumSize(0, 0);
}

// Text in lines of at most Room pixels, broken only where Separator stands (a part longer
// than Room stays whole); a line after a break begins with Lead.
QStringList WrapAt(const QString& Text, const QString& Separator, const QString& Lead,
                   const QFontMetrics& Metrics, int Room) {
    QStringList lines;
    QString current;
    for (const QString& part : Text.split(Separator)) {
        const QString joined = current.isEmpty() ? part : current + Separator + part;
        if (!current.isEmpty() && Metrics.horizontalAdvance(joined) > Room) {
            lines << current;
            current = Lead + part;
        } else {
            current = joined;
        }
    }
    lines << current;
    return lines;
}

// Each entry whole in Available pixels: one wider is broken into lines at its spaces. The
// names are the copy's own; each layout starts again from the whole name.
void FitLegendEntries(QCPLegend* Legend, int Available) {
    for (int i = 0; i < Legend->itemCount(); ++i) {
        auto* item = qobject_cast<QCPPlottableLegendItem*>(Legend->item(i));
        if (!item) continue;
        QCPAbstractPlottable* plottable = item->plottable();
        if (!plottable->property("wholeName").isValid())
            plottable->setProperty("wholeName", plottable->name());
        const QString whole = plottable->property("wholeName").toString();
        plottable->setName(whole);
        const int width = Legend->item(i)->minimumOuterSizeHint().width();
        if (width <= Available) continue;
        const QFontMetrics metrics(item->font());
        const int room = Available - (width - metrics.horizontalAdvance(whole));
        plottable->setName(
            WrapAt(whole, QStringLiteral(" "), QString(), metrics, room).join(u'\n'));
    }
}

// The legend row below the plot in as many rows as its entries need to stay whole in Width:
// the most columns whose widest entries fit side by side.
void WrapLegendRow(TLogChart& Chart, int Width) {
    QCPLegend* legend = Chart.legend;
    const int count = legend->itemCount();
    if (legend->fillOrder() != QCPLayoutGrid::foColumnsFirst || count == 0) return;
    const QMargins outer = Chart.plotLayout()->margins();
    int available =
        Width - outer.left() - outer.right() - legend->margins().left() - legend->margins().right();
    // The row beside the legend: its spacing to the empty elements left and right.
    if (auto* row = qobject_cast<QCPLayoutGrid*>(legend->layout()))
        available -= row->columnSpacing() * (row->columnCount() - 1) + row->margins().left() +
                     row->margins().right();
    FitLegendEntries(legend, available);
    int columns = count;
    for (; columns > 1; --columns) {
        int total = legend->columnSpacing() * (columns - 1);
        for (int c = 0; c < columns; ++c) {
            int widest = 0;
            for (int i = c; i < count; i += columns)
                widest = std::max(widest, legend->item(i)->minimumOuterSizeHint().width());
            total += widest;
        }
        if (total <= available) break;
    }
    legend->setWrap(columns);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
}

// The items drawn over the curves (measuring cursors and their labels, marks of a pressure
// test), on the same axes of To.
void CopyOverlay(const TLogChart& From, TLogChart& To, double Dpi) {
    QCPLayer* overlay = From.layer(QStringLiteral("overlay"));
    if (!overlay) return;
    const auto axis = [&From, &To](const QCPAxis* A) -> QCPAxis* {
        if (A == From.xAxis) return To.xAxis;
        if (A == From.yAxis2) return To.yAxis2;
        if (A == From.xAxis2) return To.xAxis2;
        return To.yAxis;
    };
    const auto place = [&](const QCPItemPosition* A, QCPItemPosition* B) {
        B->setAxes(axis(A->keyAxis()), axis(A->valueAxis()));
        B->setAxisRect(To.axisRect());
        B->setTypeX(A->typeX());
        B->setTypeY(A->typeY());
        B->setCoords(A->coords());
    };
    for (QCPLayerable* layerable : overlay->children()) {
        auto* item = qobject_cast<QCPAbstractItem*>(layerable);
        if (!item || !item->visible()) continue;
        QCPAbstractItem* copy = nullptr;
        if (const auto* line = qobject_cast<const QCPItemStraightLine*>(item)) {
            auto* c = new QCPItemStraightLine(&To);
            c->setPen(line->pen());
            place(line->point1, c->point1);
            place(line->point2, c->point2);
            copy = c;
        } else if (const auto* text = qobject_cast<const QCPItemText*>(item)) {
            auto* c = new QCPItemText(&To);
            c->setText(text->text());
            c->setFont(PixelFont(text->font(), Dpi));
            c->setColor(text->color());
            c->setPen(text->pen());
            c->setBrush(text->brush());
            c->setPadding(text->padding());
            c->setPositionAlignment(text->positionAlignment());
            c->setTextAlignment(text->textAlignment());
            c->setRotation(text->rotation());
            place(text->position, c->position);
            copy = c;
        } else if (const auto* tracer = qobject_cast<const QCPItemTracer*>(item)) {
            auto* c = new QCPItemTracer(&To);
            c->setStyle(tracer->style());
            c->setSize(tracer->size());
            c->setPen(tracer->pen());
            c->setBrush(tracer->brush());
            place(tracer->position, c->position);
            copy = c;
        }
        if (!copy) continue;
        copy->setLayer(QStringLiteral("overlay"));
        copy->setSelectable(false);
        copy->setClipToAxisRect(item->clipToAxisRect());
    }
}

// The note's lines kept whole in Width: a line too long breaks where its parts are set apart
// by four spaces (the statistics of each measurand), never within one.
void WrapNote(TLogChart& Chart, int Width) {
    QCPTextElement* note = nullptr;
    QCPLayoutGrid* layout = Chart.plotLayout();
    for (int i = 0; i < layout->elementCount(); ++i)
        if (auto* t = qobject_cast<QCPTextElement*>(layout->elementAt(i));
            t && t->objectName() == QLatin1String("ChartNote"))
            note = t;
    if (!note) return;
    const QMargins m = note->margins();
    const int available = Width - m.left() - m.right();
    const QFontMetrics metrics(note->font());
    const QString gap = QStringLiteral("    ");
    QStringList lines;
    for (const QString& line : note->property("whole").toString().split(u'\n'))
        lines << WrapAt(line, gap, gap, metrics, available);
    note->setText(lines.join(u'\n'));
}

} // namespace

void CopyChart(const TLogChart& From, TLogChart& To) {
    To.SetColors(From.PressColor(), From.TempColor());
    To.SetSmoothScales(From.SmoothScales());
    To.LoadLogChart(nullptr, From.PointsShown());
    To.SetTimeTicker(From.FromStart());
    To.legend->clearItems();
    const double dpi = To.logicalDpiY();
    for (QCPAxis* a : {To.xAxis, To.yAxis, To.yAxis2}) {
        a->setTickLabelFont(PixelFont(a->tickLabelFont(), dpi));
        a->setLabelFont(PixelFont(a->labelFont(), dpi));
    }
    To.legend->setFont(PixelFont(To.legend->font(), dpi));
    for (int i = 0; i < From.SeriesCount(); ++i) {
        const QCPGraph* s = From.Series(i);
        TSummaryGraph* g = To.AddSeries(s->valueAxis() == From.yAxis2 ? To.yAxis2 : To.yAxis);
        // The copy draws the same samples through the same summary.
        const auto* curve = qobject_cast<const TSummaryGraph*>(s);
        if (curve && curve->Curve())
            g->SetCurve(curve->Curve());
        else
            g->setData(s->data());
        g->setName(s->name());
        g->setPen(s->pen());
        g->setLineStyle(s->lineStyle());
        g->setScatterStyle(s->scatterStyle());
        g->setAdaptiveSampling(s->adaptiveSampling());
        g->setVisible(s->visible());
        // Without its check box a hidden curve's entry would only puzzle the reader.
        if (g->visible()) To.legend->addItem(new QCPPlottableLegendItem(To.legend, g));
    }
    const auto axis = [](const QCPAxis* A, QCPAxis* B) {
        B->setRange(A->range());
        B->setLabel(A->label());
        B->setVisible(A->visible());
        B->setTickLabels(A->tickLabels());
        B->grid()->setVisible(A->grid()->visible());
    };
    axis(From.xAxis, To.xAxis);
    axis(From.yAxis, To.yAxis);
    axis(From.yAxis2, To.yAxis2);
    CopyLimits(From, To);
    CopyOverlay(From, To, dpi);
    MoveLegendBelow(To);
}

void AddChartNote(TLogChart& Chart, const QString& Text) {
    if (Text.isEmpty()) return;
    QCPLayoutGrid* layout = Chart.plotLayout();
    auto* note = new QCPTextElement(&Chart, Text);
    note->setObjectName(QStringLiteral("ChartNote"));
    note->setProperty("whole", Text);
    note->setFont(Chart.legend->font());
    note->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
    note->setMargins(QMargins(8, 2, 8, 6));
    layout->addElement(layout->rowCount(), 0, note);
    QList<double> stretch;
    for (int r = 0; r < layout->rowCount(); ++r)
        stretch << (r == 0 ? 1 : 0.001);
    layout->setRowStretchFactors(stretch);
}

void LayOutChart(TLogChart& Chart, QSize Size) {
    Chart.setViewport(QRect(QPoint(0, 0), Size));
    WrapLegendRow(Chart, Size.width());
    WrapNote(Chart, Size.width());
    Chart.LogChartBeforeDrawChart(); // the layout and the scale steps for this plot height
}
