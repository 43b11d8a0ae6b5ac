// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/DataSet.h"

#include <QTabBar>
#include <QVBoxLayout>

TDataSet::TDataSet(QWidget* Parent) : QTabWidget(Parent) {
    setObjectName(QStringLiteral("DataSet"));
    setTabPosition(QTabWidget::South);
    // A click on a tab takes the keyboard focus, as a native tab control does, so the arrow
    // keys and Ctrl+Tab go on from there.
    tabBar()->setFocusPolicy(Qt::StrongFocus);

    fChart = new TChartPage;
    addTab(fChart, QStringLiteral("Chart"));
    setCornerWidget(fChart->MeasurePanel(), Qt::BottomRightCorner);

    auto* tablePage = new QWidget;
    tablePage->setObjectName(QStringLiteral("TableSheet"));
    auto* tl = new QVBoxLayout(tablePage);
    tl->setContentsMargins(0, 0, 0, 0);
    fStringGrid = new TDataGrid(tablePage);
    fStringGrid->setObjectName(QStringLiteral("StringGrid"));
    tl->addWidget(fStringGrid);
    addTab(tablePage, QStringLiteral("Table"));
}

void TDataSet::LoadStringGrid(const TLogfile* File) {
    fStringGrid->Table()->Load(File);
}

void TDataSet::ResetStringGrid(const TLogfile& File) {
    fStringGrid->Table()->ShowHeader(File);
}

void TDataSet::ClearGrid() {
    fStringGrid->Table()->Clear();
}
