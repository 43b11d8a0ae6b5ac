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

// The legend row below the plot in as many rows as its entries need to stay whole in Width:
// the most columns whose widest entries fit side by side.
void WrapLegendRow(TLogChart& Chart, int Width) {
    QCPLegend* legend = Chart.legend;
    const int count = legend->itemCount();
    if (legend->fillOrder() != QCPLayoutGrid::foColumnsFirst || count == 0) return;
    const QMargins outer = Chart.plotLayout()->margins();
    const int available =
        Width - outer.left() - outer.right() - legend->margins().left() - legend->margins().right();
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
    MoveLegendBelow(To);
}

void LayOutChart(TLogChart& Chart, QSize Size) {
    Chart.setViewport(QRect(QPoint(0, 0), Size));
    WrapLegendRow(Chart, Size.width());
    Chart.LogChartBeforeDrawChart(); // the layout and the scale steps for this plot height
}
