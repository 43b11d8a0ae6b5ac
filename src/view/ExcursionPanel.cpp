// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/ExcursionPanel.h"

#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// True when at least one side of the limits is set. A measurand whose limits have neither side set
// gets no summary line and no rows.
bool Any(const TLimits& L) {
    return L.HasHigh || L.HasLow;
}

// Shortest text that reads back as the same double, with the user's decimal separator and no group
// separators, so 1500.5 shows as "1500.5" and not "1,500.5".
QString Number(double Value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(Value, 'g', QLocale::FloatingPointShortest);
}

// A limit converted from another unit, without the last digits' noise.
QString LimitText(double Value) {
    // Twelve significant digits hide the binary noise of a converted value: 0.1 + 0.2 gives
    // 0.30000000000000004, which shows as "0.3".
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(Value, 'g', 12);
}
} // namespace

// Only a duration under a minute with a fraction of a second is shown in seconds: 1500 ms gives
// "1.5 s". Whole seconds and durations of a minute or more go to DurationText as whole seconds,
// with the rest cut off. So 5000 ms becomes 5 s there, and 127400 ms becomes 127 s.
QString ExcursionDurationText(std::int64_t Ms) {
    if (Ms < 60000 && Ms % 1000 != 0) return Number(double(Ms) / 1000.0) + QStringLiteral(" s");
    return DurationText(Ms / 1000);
}

TExcursionPanel::TExcursionPanel(QWidget* Parent) : QFrame(Parent) {
    setObjectName(QStringLiteral("ExcursionPanel"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(6, 1, 6, 1);
    l->setSpacing(2);
    fSummary = new QLabel(this);
    fSummary->setObjectName(QStringLiteral("ExcursionSummary"));
    fSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fSummary->setWordWrap(true);
    l->addWidget(fSummary);
    // The seven columns follow the order of the cells that ShowLists builds for each row. Columns
    // 4 (Points) and 6 (Extreme) are the ones it aligns right.
    fTable = new QTableWidget(0, 7, this);
    fTable->setObjectName(QStringLiteral("ExcursionTable"));
    fTable->setHorizontalHeaderLabels({QStringLiteral("Measurand"), QStringLiteral("Side"),
                                       QStringLiteral("From"), QStringLiteral("To"),
                                       QStringLiteral("Points"), QStringLiteral("Duration"),
                                       QStringLiteral("Extreme")});
    fTable->verticalHeader()->hide();
    // Rows of a line of text each, as in a list.
    fTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed row height taken from the font. ShowLists reads it back to work out the table's
    // height.
    fTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    fTable->setWordWrap(false);
    fTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    fTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    fTable->horizontalHeader()->setStretchLastSection(false);
    // As high as its rows, at most a few: the chart keeps the room.
    fTable->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    l->addWidget(fTable);
    // The panel stays hidden until ShowLists finds a limit that applies to the logfile.
    hide();
}

// Both measurands are searched over every point. ShowLists then drops the one that the logfile's
// measurand code rules out.
void TExcursionPanel::ShowFile(const TLogfile& File, const TLimits& Press, const TLimits& Temp) {
    const std::int64_t all = LogPointCount(File);
    ShowLists(File, Press, FindExcursions(File, TMeasurand::Pressure, Press, 0, all), Temp,
              FindExcursions(File, TMeasurand::Temperature, Temp, 0, all));
}

void TExcursionPanel::ShowLists(const TLogfile& File, const TLimits& Press,
                                const TExcursionList& PressList, const TLimits& Temp,
                                const TExcursionList& TempList) {
    // Code 0 counts as pressure only, 1 as temperature only, and 2 as both.
    const int code = File.Measurands();
    const bool press = Any(Press) && (code == 0 || code == 2);
    const bool temp = Any(Temp) && (code == 1 || code == 2);
    // The rows are emptied as well as the panel hidden, so the next display starts with no rows
    // from an earlier logfile.
    if (!press && !temp) {
        fTable->setRowCount(0);
        hide();
        return;
    }
    // Times with their milliseconds when the points are closer than a second.
    const bool ms = File.IntervalMs() < 1000;
    const auto time = [ms](std::int64_t MSecs) {
        const TDateTime t = MSecsToDateTime(MSecs);
        return ms ? DateTimeToStrMs(t) : DateTimeToStr(t);
    };
    QStringList lines;
    // E points into the excursion lists passed in. Every row is turned into text before this call
    // returns, while those lists still exist.
    struct TRow {
        QString Measurand;
        const TExcursion* E;
        QString Extreme;
    };
    std::vector<TRow> rows;
    std::size_t total = 0;
    // Builds one summary line per measurand and adds its excursions as rows. The MaxRows cap is
    // shared and pressure is handled first, so many pressure excursions can leave no room for
    // temperature rows. total still counts every excursion.
    const auto measurand = [&](const QString& Name, const TLimits& L, const TExcursionList& X,
                               const QString& Unit, auto ToStr) {
        // A no-break space keeps each number with its unit when the summary label wraps.
        const QString u = QChar(0x00A0) + Unit;
        QStringList limits;
        if (L.HasLow) limits << QStringLiteral("low ") + LimitText(L.Low) + u;
        if (L.HasHigh) limits << QStringLiteral("high ") + LimitText(L.High) + u;
        QString line = Name + QStringLiteral(" limits ") + limits.join(QStringLiteral(", ")) +
                       QStringLiteral(": ");
        if (X.Events.empty()) {
            line += QStringLiteral("no value outside");
        } else {
            const TExcursion& first = X.Events.front();
            // For example: "2 excursion(s), 7 point(s) outside for 3.5 s; the first above from …".
            line += QStringLiteral("%1 excursion(s), %2 point(s) outside for %3; the first %4 "
                                   "from %5")
                        .arg(X.Events.size())
                        .arg(X.PointsOutside)
                        .arg(ExcursionDurationText(X.TimeOutsideMs),
                             first.Side == TLimitSide::High ? QStringLiteral("above")
                                                            : QStringLiteral("below"),
                             time(first.FirstMSecs));
        }
        lines << line;
        total += X.Events.size();
        for (const TExcursion& e : X.Events)
            if (rows.size() < std::size_t(MaxRows))
                rows.push_back({Name, &e, ToStr(e.Extreme) + u});
    };
    if (press)
        measurand(QStringLiteral("Pressure"), Press, PressList, File.PressUnitStr(),
                  [&File](double V) { return File.PressToStr(V); });
    if (temp)
        measurand(QStringLiteral("Temperature"), Temp, TempList, File.TempUnitStr(),
                  [&File](double V) { return File.TempToStr(V); });
    // With 1200 pressure and 50 temperature excursions, 1000 rows are listed and the summary adds
    // "The first 1000 of 1250 excursions are listed."
    if (total > rows.size())
        lines << QStringLiteral("The first %1 of %2 excursions are listed.")
                     .arg(rows.size())
                     .arg(total);
    fSummary->setText(lines.join(u'\n'));
    // setItem takes ownership of each new item. Setting the row count first replaces any rows left
    // from the previous call.
    fTable->setRowCount(int(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TExcursion& e = *rows[r].E;
        const QStringList cells{rows[r].Measurand,
                                e.Side == TLimitSide::High ? QStringLiteral("above high")
                                                           : QStringLiteral("below low"),
                                time(e.FirstMSecs),
                                time(e.LastMSecs),
                                QString::number(e.Points),
                                ExcursionDurationText(e.DurationMs),
                                rows[r].Extreme};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 4 || c == 6) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            fTable->setItem(int(r), c, item);
        }
    }
    // Height = header + up to MaxVisibleRows rows + both frames. Ten excursions give a table three
    // rows high that scrolls.
    const int row = fTable->verticalHeader()->defaultSectionSize();
    const int shown = std::min<int>(int(rows.size()), MaxVisibleRows);
    fTable->setFixedHeight(fTable->horizontalHeader()->sizeHint().height() + shown * row +
                           2 * fTable->frameWidth());
    // The summary stays on show even with no excursions ("no value outside"); only the empty table
    // is hidden.
    fTable->setVisible(!rows.empty());
    show();
}
