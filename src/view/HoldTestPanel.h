// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/HoldTest.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QCPAbstractItem;
class QDateTimeEdit;
class QDoubleSpinBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTableWidget;
class TLogChart;
class TLogfile;

// The entries of the pressure test panel that are kept between runs: the criterion and how
// the test is evaluated. The window is not kept: it belongs to the logfile on show.
struct THoldTestEntries {
    double MaxDrop = 0;
    bool MaxDropPercent = false;
    bool HasNominal = false;
    double Nominal = 0;
    double AverageSeconds = 0;
    int Checkpoints = 4;
    bool HasTempCoefficient = false;
    double TempCoefficient = 0;

    // One locale-free line for the settings store: "drop=0.5;percent=0;nominal=;average=0;
    // checkpoints=4;coefficient=" (an empty nominal or coefficient: none).
    QString ToText() const;
    // Reads ToText's line; a part that is missing or does not read keeps its default, so that
    // a damaged store gives the defaults rather than nonsense.
    static THoldTestEntries FromText(const QString& Text);
    bool operator==(const THoldTestEntries& Other) const;
};

// What the pressure test panel knows and shows, without any widget: the logfile on show, the
// window, the entries, the cursors offered as the window, and the evaluation of the test
// (always through EvaluateHoldTest) as texts. Every change evaluates the test again.
class THoldTestController {
public:
    // The logfile the test runs on (null: none) and its slot. Another logfile than the one the
    // window was set on (another slot, start, interval or length) takes its whole time as the
    // window; the same one keeps the window, also after a time without any.
    void SetLogfile(const TLogfile* File, int Index);
    const TLogfile* Logfile() const { return fFile; }
    int LogfileIndex() const { return fFile ? fIndex : -1; }

    // The window [From, To] in sample-time milliseconds (logdata/SampleTime.h).
    void SetWindow(std::int64_t From, std::int64_t To);
    std::int64_t From() const { return fFrom; }
    std::int64_t To() const { return fTo; }
    // The measuring cursors A and B as they stand (nullopt: not set).
    void SetCursors(std::optional<std::int64_t> A, std::optional<std::int64_t> B);
    bool CursorsSet() const { return fA && fB && *fA != *fB; }
    // The window from the earlier to the later cursor; false (nothing changed) unless both are
    // set on different times.
    bool TakeCursors();

    void SetEntries(const THoldTestEntries& Entries);
    const THoldTestEntries& Entries() const { return fEntries; }
    // The logfile holds temperature: the temperature correction can apply.
    bool HasTemperature() const;

    // The input of the evaluation: window and entries; the temperature coefficient only for a
    // logfile with temperature.
    THoldTestInput Input() const;
    // The last evaluation; Ok is false without a logfile or when it could not be evaluated.
    const THoldTestResult& Result() const { return fResult; }

    // "Passed" or "Not passed"; "No result" when nothing was evaluated.
    QString Verdict() const;
    // Why not passed (HoldTestReasons), or why there is no result; empty when passed.
    QStringList Reasons() const;
    // Rows of a name and a value: start, end, change (and corrected change), allowed drop,
    // nominal pressure, minimum and duration, in the logfile's units; empty without a result.
    QList<QStringList> ValueRows() const;
    // A row per checkpoint: time, pressure, delta (empty for the first) and "faster" or "".
    QList<QStringList> CheckpointRows() const;

private:
    void Evaluate();

    const TLogfile* fFile = nullptr;
    int fIndex = -1;
    // The logfile the window was set on: slot, start, interval and points.
    struct TKey {
        int Index = -1;
        std::int64_t Start = 0, Interval = 0, Points = -1;
        bool operator==(const TKey& O) const {
            return Index == O.Index && Start == O.Start && Interval == O.Interval &&
                   Points == O.Points;
        }
    } fWindowOf;
    std::int64_t fFrom = 0, fTo = 0;
    std::optional<std::int64_t> fA, fB;
    THoldTestEntries fEntries;
    THoldTestResult fResult;
};

// The checkpoints of a test drawn on the chart: a small circle at each checkpoint's point on
// the pressure axis, filled where the loss speeds up.
class THoldTestMarks {
public:
    explicit THoldTestMarks(TLogChart& Chart) : fChart(Chart) {}
    ~THoldTestMarks();
    void Show(const THoldTestResult& Result);
    void Clear();
    // The markers now on the chart.
    QList<QCPAbstractItem*> Items() const;

private:
    TLogChart& fChart;
    QList<QPointer<QCPAbstractItem>> fItems;
};

// The "Pressure test" panel beside the chart, hidden until opened: the window (typed, or from
// the cursors A and B), the criterion and the evaluation's settings, the result in large
// letters with its reasons and values, and the checkpoints, which are also marked on the
// chart while the panel is open. The report buttons only ask: whoever writes the report
// connects to their signals.
class THoldTestPanel : public QFrame {
    Q_OBJECT
public:
    THoldTestPanel(TLogChart& Chart, QWidget* Parent = nullptr);
    ~THoldTestPanel() override;

    THoldTestController& Controller() { return fController; }
    const THoldTestController& Controller() const { return fController; }
    // What the report needs: the test's input, its result and the logfile's slot.
    THoldTestInput Input() const { return fController.Input(); }
    const THoldTestResult& Result() const { return fController.Result(); }
    int LogfileIndex() const { return fController.LogfileIndex(); }

    // The logfile on show; the fields follow it.
    void SetLogfile(const TLogfile* File, int Index);
    void SetCursors(std::optional<std::int64_t> A, std::optional<std::int64_t> B);
    // The entries into the fields (and the test evaluated anew).
    void SetEntries(const THoldTestEntries& Entries);

    QDateTimeEdit *FromEdit, *ToEdit;
    QPushButton* CursorsButton;
    QDoubleSpinBox* DropEdit;
    QComboBox* DropUnitBox; // the pressure unit or "%"
    QCheckBox* NominalCheck;
    QDoubleSpinBox* NominalEdit;
    QDoubleSpinBox* AverageEdit;
    QSpinBox* CheckpointsEdit;
    QCheckBox* CoefficientCheck;
    QDoubleSpinBox* CoefficientEdit;
    QLabel* VerdictLabel;
    QLabel* ReasonsLabel;
    QLabel* ValuesLabel;
    QTableWidget* CheckpointTable;
    QPushButton *PrintButton, *SaveButton;
    const THoldTestMarks& Marks() const { return fMarks; }

signals:
    // The entries were changed in the fields (to be remembered).
    void EntriesChanged(const THoldTestEntries& Entries);
    void PrintReportRequested();
    void SaveReportRequested();

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    THoldTestEntries FieldEntries() const;
    void FieldsChanged();
    void WindowEdited();
    // The window, the units and the result into the fields, without echoing as an edit.
    void ShowState();
    void FitWidth();

    THoldTestController fController;
    THoldTestMarks fMarks;
    QScrollArea* fScroll;
    QWidget* fBody;
    QGridLayout* fGrid;
    QHBoxLayout* fButtons;
    QLabel* fNominalUnit;
    QLabel* fCoefficientUnit;
    bool fShowing = false;
};
