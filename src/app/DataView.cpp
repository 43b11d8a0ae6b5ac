// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DataView.h"

#include "app/LogfileList.h"
#include "protocol/Tarvo.h"
#include "view/DataSet.h"

#include <QBoxLayout>
#include <QTabWidget>

TDataView::TDataView(QTabWidget& Pages, TLogfileList& List, TDataSet& DataSet, TTarvo& Tarvo,
                     QObject* Parent)
    : QObject(Parent), fPages(Pages), fList(List), fDataSet(DataSet), fTarvo(Tarvo) {
    connect(this, &TDataView::LoadDataView, &fDataSet.Chart(), &TChartPage::LoadLogChart);
    connect(this, &TDataView::LoadDataView, this,
            [this](int I) { fDataSet.LoadStringGrid(fTarvo.GetFile(I)); });
    connect(&fList, &TLogfileList::RowSelected, this, &TDataView::RowSelected);
    // Every way of changing the page runs the page logic once: a click, the keys on the tab
    // bar, or the state hiding the page shown.
    connect(&fPages, &QTabWidget::currentChanged, this, &TDataView::PageChanged);
}

int TDataView::Page() const {
    return fPages.currentIndex();
}

void TDataView::SetPage(int Index) {
    // Another page runs its logic through currentChanged.
    if (Index == fPages.currentIndex())
        PageChanged(Index);
    else
        fPages.setCurrentIndex(Index);
}

int TDataView::CurrentIndex() const {
    switch (fPages.currentIndex()) {
    case DevicePage:
        return -1;
    case LoggerPage:
        return fList.SelectedFile();
    default:
        return LiveFileIndex;
    }
}

QList<int> TDataView::ChartSelection() const {
    return Page() == LoggerPage ? fList.SelectedFiles() : QList<int>();
}

void TDataView::Rebuild() {
    if (fList.Rebuild(fTarvo) == 0 && CurrentIndex() != LiveFileIndex) emit LoadDataView(-1);
}

void TDataView::ShowFirst() {
    if (fTarvo.LoadedFileCount() == 0) return;
    fList.SelectFile(0);
    SetPage(LoggerPage);
}

void TDataView::ShowNone() {
    Clear();
    SetPage(DevicePage);
}

void TDataView::Clear() {
    fList.Clear();
    emit LoadDataView(-1);
}

void TDataView::RowSelected(int Index) {
    // The live page shows the live logfile, whatever the list does meanwhile.
    if (CurrentIndex() != LiveFileIndex) emit LoadDataView(Index);
}

void TDataView::MoveTo(QWidget* Page) {
    if (fDataSet.parentWidget() == Page) return;
    auto* layout = static_cast<QBoxLayout*>(Page->layout());
    fDataSet.setParent(Page);
    if (Page == fPages.widget(LivePage)) {
        // Below the live panel, in place of the stretch (which is there only the first time).
        QLayoutItem* last = layout->itemAt(layout->count() - 1);
        if (last && last->spacerItem()) delete layout->takeAt(layout->count() - 1);
        layout->addWidget(&fDataSet, 1);
    } else {
        layout->addWidget(&fDataSet);
    }
    fDataSet.show();
}

void TDataView::PageChanged(int Index) {
    if (Index == DevicePage) {
        fList.show();
        if (DevicePageShown) DevicePageShown();
    } else if (Index == LoggerPage) {
        fList.show();
        MoveTo(fPages.widget(LoggerPage));
        // A new selection loads the view through the list; otherwise it is loaded here.
        if (!fList.SelectFirstUnlessValid(fTarvo.LoadedFileCount()))
            emit LoadDataView(CurrentIndex());
    } else if (Index == LivePage) {
        fList.hide();
        MoveTo(fPages.widget(LivePage));
        // A recording held, saved or not, stays until the next one starts.
        if (fTarvo.LiveData().Count() > 0)
            emit LoadDataView(LiveFileIndex);
        else if (EmptyLivePageShown)
            EmptyLivePageShown();
    }
    if (PageShown) PageShown();
}
