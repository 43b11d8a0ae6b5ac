// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/Excursions.h"

#include <QFrame>

class QLabel;
class QTableWidget;
class TLogfile;

// Below the chart beside the statistics: for each measurand with a limit, its limits and how
// often, how long and when its values lay outside, and the list of the excursions. Hidden
// while no limit applies to the logfile on show.
class TExcursionPanel : public QFrame {
    Q_OBJECT
public:
    explicit TExcursionPanel(QWidget* Parent = nullptr);

    // The excursions of all of File's points.
    void ShowFile(const TLogfile& File, const TLimits& Press, const TLimits& Temp);
    // Excursions already found (a recording that collected them while it grew).
    void ShowLists(const TLogfile& File, const TLimits& Press, const TExcursionList& PressList,
                   const TLimits& Temp, const TExcursionList& TempList);

    // At most this many rows are listed; the summary still counts all.
    static constexpr int MaxRows = 1000;
    // The table is as high as this many rows at most, and scrolls.
    static constexpr int MaxVisibleRows = 3;

    QLabel* Summary() const { return fSummary; }
    QTableWidget* Table() const { return fTable; }

private:
    QLabel* fSummary;
    QTableWidget* fTable;
};

// A duration in milliseconds as the list shows it: seconds with their fraction below a minute
// ("0.5 s"), otherwise as a running time ("2m 7s").
QString ExcursionDurationText(std::int64_t Ms);
