// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScreenGrab.h"

#include "app/AboutBox.h"
#include "app/DevicePage.h"
#include "app/LogfileList.h"
#include "app/MainForm.h"
#include "app/SettingsForm.h"
#include "app/WaitForm.h"
#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"

#include "messages/Messages.h"
#include "view/ChartCursors.h"
#include "view/ChartPage.h"
#include "view/DataSet.h"
#include "view/HoldTestPanel.h"
#include "view/LogChart.h"
#include "view/ModalDialog.h"
#include "view/PicExportForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

namespace {
void Save(QWidget* W, const QString& Folder, const QString& Name) {
    QApplication::processEvents();
    W->grab().save(QDir(Folder).filePath(Name + QStringLiteral(".png")));
}

// The whole screen, to see where the window sits on it.
void SaveScreen(QWidget* W, const QString& Folder, const QString& Name) {
    QApplication::processEvents();
    if (QScreen* screen = W->screen())
        screen->grabWindow(0).save(QDir(Folder).filePath(Name + QStringLiteral(".png")));
}

// Commands of the device run on the session's thread: the grab waits for their end (at most
// a time-out's worth), as it waits for painting.
void SettleSession(TMainForm& Form) {
    QDeadlineTimer deadline(20000);
    while (Form.Session().Busy() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The window at its least size: nothing may be cut there.
void SaveMinimum(QWidget* W, const QString& Folder, const QString& Name) {
    const QSize size = W->size();
    W->resize(W->minimumSizeHint().expandedTo(W->minimumSize()));
    Save(W, Folder, Name);
    W->resize(size);
    QApplication::processEvents();
}
} // namespace

void GrabScreens(TMainForm& Form, const QString& Folder) {
    QDir().mkpath(Folder);
    // Messages go to stderr meanwhile, so that nothing waits for a click.
    IMessageResponder* previous = SetMessageResponder(nullptr);
    Save(&Form, Folder, QStringLiteral("main-start"));
    SaveScreen(&Form, Folder, QStringLiteral("screen-start"));
    SaveMinimum(&Form, Folder, QStringLiteral("main-minimum"));
    if (Form.DevicePage().PortListBox->currentIndex() >= 0) {
        Form.ConnectButtonClick();
        SettleSession(Form);
        Save(&Form, Folder, QStringLiteral("main-connected"));
        SaveMinimum(&Form, Folder, QStringLiteral("main-connected-minimum"));
        if (Form.DevicePage().ReadLogButton->isEnabled()) {
            Form.ReadLogButtonClick();
            SettleSession(Form);
        }
    }
    const auto* tabs = Form.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    for (int page = 0; page < 3; ++page) {
        if (!tabs->isTabVisible(page)) continue;
        Form.SetPage(page);
        Save(&Form, Folder, QStringLiteral("main-page%1").arg(page));
        SaveMinimum(&Form, Folder, QStringLiteral("main-page%1-minimum").arg(page));
    }
    // The measuring cursors on the logger page, a quarter and three quarters into the logfile.
    TChartPage& chart = Form.DataSet().Chart();
    if (tabs->isTabVisible(1)) {
        Form.SetPage(1);
        if (const TLogfile* file = chart.Current(); file && LogPointCount(*file) > 3) {
            const std::int64_t points = LogPointCount(*file);
            chart.CrossButton->click();
            chart.Cursors()->Set(0, SampleMSecs(*file, points / 4));
            chart.Cursors()->Set(1, SampleMSecs(*file, points * 3 / 4));
            QApplication::processEvents();
            Save(&Form, Folder, QStringLiteral("main-page1-cursors"));
            // The pressure test over the cursors' window, in the window and filling the screen.
            // (Set, not clicked: in a low window the button waits in the menu of "More".)
            chart.HoldTestButton->setChecked(true);
            chart.HoldTestPanel()->CursorsButton->click();
            Save(&Form, Folder, QStringLiteral("main-page1-holdtest"));
            // The panel whole, also what lies below its scrolled view.
            if (auto* area = chart.HoldTestPanel()->findChild<QScrollArea*>())
                Save(area->widget(), Folder, QStringLiteral("holdtest-panel"));
            SaveMinimum(&Form, Folder, QStringLiteral("main-page1-holdtest-minimum"));
            const QSize size = Form.size();
            if (Form.screen()) Form.resize(Form.screen()->availableGeometry().size());
            Save(&Form, Folder, QStringLiteral("main-page1-holdtest-full"));
            Form.resize(size);
            chart.HoldTestButton->setChecked(false);
            chart.Cursors()->Clear();
            chart.CrossButton->click();
        }
    }
    // The chart zoomed by two wheel steps left of its middle, then panned a little, with the
    // read-out of the sample nearest the pointer: the way back lit.
    if (tabs->isTabVisible(1) && chart.Current()) {
        Form.SetPage(1);
        TLogChart& plot = *chart.LogChart();
        const QRect r = plot.axisRect()->rect();
        const QPointF at(r.left() + r.width() * 0.4, r.center().y());
        QWheelEvent wheel(at, plot.mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&plot, &wheel);
        const auto mouse = [&plot](QEvent::Type Type, QPointF At, Qt::MouseButtons Buttons) {
            QMouseEvent e(Type, At, plot.mapToGlobal(At), Qt::MiddleButton, Buttons,
                          Qt::NoModifier);
            QApplication::sendEvent(&plot, &e);
        };
        mouse(QEvent::MouseButtonPress, at, Qt::MiddleButton);
        mouse(QEvent::MouseMove, at + QPointF(-60, 0), Qt::MiddleButton);
        mouse(QEvent::MouseButtonRelease, at + QPointF(-60, 0), Qt::NoButton);
        chart.CrossButton->click();
        mouse(QEvent::MouseMove, at, Qt::NoButton);
        QApplication::processEvents();
        Save(&Form, Folder, QStringLiteral("main-page1-navigated"));
        chart.CrossButton->click();
        chart.ShowAllButtonClick();
    }
    // Every logfile side by side with the statistics of the visible range (the tallest legend,
    // the most lines below the chart), then cursors on the first logfile; in the window as it
    // is and filling the screen.
    if (QTreeWidget* list = Form.LogfileList().fileView;
        tabs->isTabVisible(1) && list->topLevelItemCount() >= 2) {
        Form.SetPage(1);
        TSettingsForm& settings = Form.SettingsForm();
        auto* statsCheck = settings.findChild<QCheckBox*>(QStringLiteral("StatsLineCheck"));
        const bool stats = settings.StatsLine() || !statsCheck;
        if (!stats) statsCheck->click();
        const QSize size = Form.size();
        for (const bool full : {false, true}) {
            if (full && Form.screen()) Form.resize(Form.screen()->availableGeometry().size());
            const QString suffix = full ? QStringLiteral("-full") : QString();
            list->selectAll();
            Save(&Form, Folder, QStringLiteral("main-page1-several") + suffix);
            Form.LogfileList().SelectFile(0);
            if (const TLogfile* file = chart.Current(); file && LogPointCount(*file) > 3) {
                const std::int64_t points = LogPointCount(*file);
                chart.CrossButton->click();
                chart.Cursors()->Set(0, SampleMSecs(*file, points / 4));
                chart.Cursors()->Set(1, SampleMSecs(*file, points * 3 / 4));
                Save(&Form, Folder, QStringLiteral("main-page1-cursors-first") + suffix);
                chart.Cursors()->Clear();
                chart.CrossButton->click();
            }
        }
        Form.resize(size);
        if (!stats) statsCheck->click();
    }
    Form.SetPage(0);
    // The picture dialog as "Export Chart" opens it, with the size it proposes.
    struct TGrabDialog : IModalResponder {
        const QString& Folder;
        explicit TGrabDialog(const QString& F) : Folder(F) {}
        int Run(QDialog& Dialog) override {
            Dialog.show();
            Save(&Dialog, Folder, QStringLiteral("picexport"));
            Dialog.hide();
            return QDialog::Rejected;
        }
    } grab(Folder);
    IModalResponder* previousModal = SetModalResponder(&grab);
    Form.DataSet().Chart().ExpBmpButtonClick();
    SetModalResponder(previousModal);
    TSettingsForm& s = Form.SettingsForm();
    auto* pages = s.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    s.PrepareShow();
    s.show();
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        Save(&s, Folder, QStringLiteral("settings-page%1").arg(i));
    }
    s.hide();
    if (auto* about = Form.findChild<TAboutBox*>()) {
        about->AboutMenuClick();
        Save(about, Folder, QStringLiteral("about"));
        about->close();
    }
    Form.ShowProgress(QStringLiteral("Reading logger memory"),
                      QStringLiteral("File 2 of 5 / Block 3"));
    Save(&Form.WaitForm(), Folder, QStringLiteral("waitform"));
    Form.HideProgress();
    SetMessageResponder(previous);
}
