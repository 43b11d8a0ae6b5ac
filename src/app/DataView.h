// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <functional>

class QTabWidget;
class QWidget;
class TDataSet;
class TLogfileList;
class TTarvo;

// The window's pages and the logfile they show. The data view (chart and table) moves between
// the "Logger Memory" and "Live Measurement" pages; the logger page shows the logfile selected
// in the list, the live page the live logfile, the device page none. Every change of the
// logfile shown goes through LoadDataView, which the chart and the table follow.
class TDataView : public QObject {
    Q_OBJECT
public:
    enum TPage { DevicePage = 0, LoggerPage = 1, LivePage = 2 };

    // Pages holds the three pages in that order.
    TDataView(QTabWidget& Pages, TLogfileList& List, TDataSet& DataSet, TTarvo& Tarvo,
              QObject* Parent = nullptr);

    // What a page needs besides the view: the device page's zoom entries rest, an empty live
    // page is prepared for a recording, and the title follows every change of page.
    std::function<void()> DevicePageShown, EmptyLivePageShown, PageShown;

    int Page() const;
    // Selects the page as the user would (tab click); the page shown again is brought up to
    // date.
    void SetPage(int Index);
    // The current logfile: -1 none, 0..15 a list entry, 16 the live logfile.
    int CurrentIndex() const;
    // The logfiles selected that the chart shows side by side: only on the logger page.
    QList<int> ChartSelection() const;

    // The list is rebuilt from the logfiles held, its last entry selected; with none the view
    // loads nothing (the live page keeps its recording).
    void Rebuild();
    // A file was opened: its first logfile on the logger page.
    void ShowFirst();
    // No logfile held: the device page with an empty list, chart and table.
    void ShowNone();
    // Every logfile was dropped, the live one included: list, chart and table let go.
    void Clear();

signals:
    // The current logfile changed: the chart and the table load it (-1: none).
    void LoadDataView(int Index);

private:
    // The page logic, run once for every way the page changes.
    void PageChanged(int Index);
    void RowSelected(int Index);
    void MoveTo(QWidget* Page);

    QTabWidget& fPages;
    TLogfileList& fList;
    TDataSet& fDataSet;
    TTarvo& fTarvo;
};
