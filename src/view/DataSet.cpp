// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/DataSet.h"

#include <QToolBar>
#include <QVBoxLayout>
#include <qcustomplot.h>

TDataSet::TDataSet(QWidget* Parent) : QTabWidget(Parent) {
    setObjectName(QStringLiteral("DataSet"));
    setTabPosition(QTabWidget::South);

    auto* chartPage = new QWidget;
    chartPage->setObjectName(QStringLiteral("ChartSheet"));
    auto* cl = new QVBoxLayout(chartPage);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    fChartToolBar = new QToolBar(chartPage);
    fChartToolBar->setObjectName(QStringLiteral("ChartToolBar"));
    fChartToolBar->setIconSize(QSize(16, 16));
    fLogChart = new QCustomPlot(chartPage);
    fLogChart->setObjectName(QStringLiteral("LogChart"));
    cl->addWidget(fChartToolBar);
    cl->addWidget(fLogChart, 1);
    addTab(chartPage, QStringLiteral("Chart"));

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
