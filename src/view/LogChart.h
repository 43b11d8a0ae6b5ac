// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <cstdint>
#include <qcustomplot.h>
#include <vector>

class TCurveSamples;
class TLogfile;
class TSummaryGraph;
class TStepTicker;
struct TAxisStep;
class TZoom;

// How the pressure of one logfile reads beside that of another (To, the first on the chart):
// Scale * value + Shift gives it in To's unit and pressure type. Relative, absolute and
// absolute (tared) are related through the standard atmosphere (absolute = relative + 1.01325
// bar; a tared reading is the absolute one less 1.01325 bar); for any other type code only the
// unit is converted and Known is false. Note says what was done, for the legend ("absolute as
// relative, -1.01325 bar"; "pressure type unknown, not converted"); empty when the types
// agree.
struct TPressRelation {
    double Scale = 1;
    double Shift = 0;
    bool Known = true;
    QString Note;
};
TPressRelation PressRelation(const TLogfile& From, const TLogfile& To);

// Legend entry with a check box in front of the series symbol; the box shows whether the
// series is drawn.
class TCheckLegendItem : public QCPPlottableLegendItem {
    Q_OBJECT
public:
    TCheckLegendItem(QCPLegend* Parent, QCPAbstractPlottable* Plottable);
    static constexpr int BoxSize = 11;
    static constexpr int BoxGap = 5;
    // The check box in widget coordinates.
    QRect BoxRect() const;

protected:
    void draw(QCPPainter* Painter) override;
    QSize minimumOuterSizeHint() const override;
};

// The ranges of the time axis and the two value axes: one step of the zoom history.
struct TChartView {
    QCPRange Time, Left, Right;
    bool operator==(const TChartView& O) const {
        return Time == O.Time && Left == O.Left && Right == O.Right;
    }
};

// The log chart: pressure and temperature of one logfile over time, a vertical axis each,
// wall-clock time below. Series 0 is pressure (temperature for a temperature-only logfile)
// on the left axis; series 1, if any, temperature on the right axis. The series draw the
// logfile's samples in place through a min/max summary built once per load (TSummaryGraph);
// only the live chart's series hold their points.
class TLogChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit TLogChart(QWidget* Parent = nullptr);

    // Curve colours and "Smooth Scale edges", as the settings hold them.
    void SetColors(const QColor& Press, const QColor& Temp);
    QColor PressColor() const { return fPressColor; }
    QColor TempColor() const { return fTempColor; }
    void SetSmoothScales(bool Value) { fSmooth = Value; }
    bool SmoothScales() const { return fSmooth; }

    // Title, colour, axes and point markers of new pressure and temperature series (either
    // may be null); the unit texts come from Logfile.
    void SetupDefaultSeries(QCPGraph* SeriesPress, QCPGraph* SeriesTemp, const TLogfile& Logfile);
    // Rebuilds the chart for Logfile (null: no series) with markers as ShowPoints says.
    void LoadLogChart(const TLogfile* Logfile, bool ShowPoints);
    // Several logfiles side by side on one time axis, each in a colour of its own (pressure
    // solid, temperature dashed) and named by start time and sensor serial; pressure and
    // temperature in the units of the first logfile that has them. FromStart aligns each
    // logfile to its own start and shows elapsed time. One logfile: as LoadLogChart.
    void LoadLogCharts(const std::vector<const TLogfile*>& Files, bool ShowPoints, bool FromStart);
    // The chart shows several logfiles (Measurands() is then SeveralCode).
    bool Several() const { return fCode == SeveralCode; }
    static constexpr int SeveralCode = -2;
    // The time axis shows elapsed time from each logfile's start.
    bool FromStart() const { return fFromStart; }
    // The time axis as wall clock or as time since start.
    void SetTimeTicker(bool FromStart);
    // The legend title of a logfile beside others: its start time and sensor serial.
    static QString FileTitle(const TLogfile& Logfile);
    // Colour of the K-th logfile beside others; the first takes the pressure colour.
    QColor FileColor(int K) const;
    // Measurands code of the loaded series: 0, 1, 2, or -1 without series.
    int Measurands() const { return fCode; }
    QCPGraph* Series(int Index) const;
    // A new, empty series on the time axis and ValueAxis.
    TSummaryGraph* AddSeries(QCPAxis* ValueAxis);
    // Graph (a series of this chart) draws Curve.
    static void SetCurve(QCPGraph* Graph, TCurveSamples Curve);
    // Bytes the series hold for their points: summaries and any points copied.
    std::size_t PointBytes() const;
    int SeriesCount() const { return graphCount(); }

    // Markers of every series on or off, outlined in the series colours.
    void ShowPoints(bool Visible);
    bool PointsShown() const { return fPoints; }
    // Each series takes its colour setting again.
    void Recolor();

    // Increment, minor ticks and (with smoothing) whole-step ends of a vertical axis.
    void OptimizeAxis(QCPAxis* Axis);
    // Runs before every drawing: the vertical axes get their steps.
    void LogChartBeforeDrawChart();
    // The axis rule after a legend click, for the logfile on show: temperature alone moves to
    // the left axis with its full range; otherwise pressure's full range is on the left.
    void LogChartClickLegend(const TLogfile& Current);
    // Toggles a series as a click on its legend entry does, then reports LegendClicked.
    void ClickLegendItem(QCPAbstractLegendItem* Item);
    // Where the legend lies; the tool bar panel goes below it.
    QRect LegendRect() const;
    // The legend column is at least this wide (the tool bar below it), wider for long titles.
    void SetLegendMinWidth(int Width);

    // The vertical axis that shows pressure or temperature (null when the chart has none).
    QCPAxis* PressAxis() const;
    QCPAxis* TempAxis() const;
    // Sets an axis to Min .. Max; an empty range opens a little around its value, NaN ends
    // leave the axis as it is.
    static void SetAxisRange(QCPAxis* Axis, double Min, double Max);
    // The same for the time axis: an empty range spans EmptySpan seconds from Min.
    static void SetTimeRange(QCPAxis* Axis, double Min, double Max, double EmptySpan);
    // StartTime .. EndTime of Logfile on the time axis.
    void SetFullTimeRange(const TLogfile& Logfile);

    // Rubber-band zoom over the plot rectangle on or off.
    void SetRubberBand(bool On);
    bool RubberBand() const;

    using TView = TChartView;
    TView View() const;
    // The view as the next drawing shows it: the value axes' ends on whole steps.
    TView DrawnView() const;
    void SetView(const TView& View);
    // Wheel zoom and panning: only on a loaded chart (not a growing recording). They keep
    // within the data's full ranges, or the ranges on show where those are wider.
    bool Navigable() const { return fNavigable; }
    // One wheel step's factor on the span: 0.8 in, 1.25 out.
    static constexpr double WheelFactor = 0.8;
    // Zooms the time axis (Time) and/or the value axes (Values) by Factor around the point
    // Pos of the plot, keeping the values under Pos where the limits allow.
    void ZoomAround(const QPoint& Pos, double Factor, bool Time, bool Values);
    // A left drag pans instead of its usual doing (Space is held over the chart).
    bool PanKeyHeld() const { return fSpaceHeld; }
    bool Panning() const { return fPanning; }
    // The next wheel step starts a new history step.
    void EndWheelRun() { fWheelRun = false; }

    // A chart for a recording that is still growing: empty series as for a loaded logfile of
    // code 2, then points appended with coalesced drawing.
    void SetupLiveChart(const TLogfile& Live, bool ShowPoints);
    // One reading at MSecs (the sample-time scale); a NaN value adds no point to its series.
    void AppendLivePoint(std::int64_t MSecs, double Press, double Temp);

signals:
    // The rubber band has zoomed all axes.
    void Zoomed();
    // A rubber band dragged towards the upper left: back to the full view.
    void ZoomUndone();
    // The ranges are about to change by a rubber band, a pan or a run of wheel steps at one
    // place; Zoomed follows once they did.
    void ViewChanging();
    // Alt+Left or Backspace, Alt+Right over the chart.
    void HistoryBack();
    void HistoryForward();
    void LegendClicked();
    // The layout placed the legend anew.
    void LegendMoved(const QRect& Rect);

protected:
    void processRectZoom(QRect Rect, QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    void ApplyMarkers(QCPGraph* Graph, const QColor& Color);
    // The ticker of a vertical axis takes Step, on a plot of Height pixels.
    void SetAxisStep(QCPAxis* Axis, const TAxisStep& Step, double Height);
    void UpdateRightAxis();
    void UpdateLegendWidth();
    // The data's full ranges, which wheel and pan keep within.
    void SetLimits(const QCPRange& Time, const QCPRange& Left, const QCPRange& Right);
    // The limit of Axis: its full range, widened to the range on show.
    QCPRange LimitOf(const QCPAxis* Axis) const;
    // Range of Axis as drawing smooths it.
    QCPRange Smoothed(const QCPAxis* Axis, const QCPRange& Range) const;

    QColor fPressColor{0, 0, 255};
    QColor fTempColor{255, 0, 0};
    bool fSmooth = true;
    bool fPoints = false;
    int fCode = -1;
    bool fFromStart = false;
    QSharedPointer<QCPAxisTicker> fDateTicker;
    QSharedPointer<QCPAxisTicker> fElapsedTicker;
    QPoint fPressPos;
    QRect fLegendRect;
    int fLegendMinWidth = 0;
    TStepTicker* fLeftTicker;
    TStepTicker* fRightTicker;
    bool fNavigable = false;
    TView fLimits;
    // A run of wheel steps at one place and with the same keys is one history step.
    bool fWheelRun = false;
    QPoint fWheelPos;
    Qt::KeyboardModifiers fWheelKeys;
    bool fSpaceHeld = false;
    bool fPanning = false;
    bool fPanMoved = false;
    Qt::MouseButton fPanButton = Qt::NoButton;
    QPoint fPanStart;
    TView fPanFrom;
};

// The statistics line of Chart, which shows Files, over the time it shows: a line per
// logfile, named by its legend title when several are shown (none for one).
QString VisibleStatsText(const TLogChart& Chart, const QList<const TLogfile*>& Files);
