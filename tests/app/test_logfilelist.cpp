// SPDX-License-Identifier: GPL-3.0-or-later
// The logfile list on its own: rows from the logfiles held, the selection it keeps, and the
// one signal a new selection gives; and the pages around it, without the window.
#include "app/DataView.h"
#include "app/LogfileList.h"
#include "protocol/Tarvo.h"
#include "view/DataSet.h"

#include <QAction>
#include <QFrame>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

class TestLogfileList : public QObject {
    Q_OBJECT

    static void Fill(TTarvo& T, int Count) {
        for (int i = 0; i < Count; ++i) {
            TLogfile& f = *T.GetFile(i);
            f.SetMeasurands(2);
            f.SetSensorSerialNo(4700 + i);
            for (int k = 0; k < 2 * (i + 1); ++k)
                f.AddData(std::uint16_t(6554 + k));
        }
        T.SetLoadedFileCount(std::uint8_t(Count));
    }

private slots:
    void rebuildSelectsTheLastRowOnce() {
        TTarvo t;
        Fill(t, 3);
        TLogfileList list;
        QSignalSpy selected(&list, &TLogfileList::RowSelected);
        QCOMPARE(list.Rebuild(t), 3);
        QCOMPARE(list.fileView->topLevelItemCount(), 3);
        QCOMPARE(list.fileView->topLevelItem(1)->text(5), QStringLiteral("4701"));
        QCOMPARE(list.fileView->topLevelItem(1)->text(6), QStringLiteral("4"));
        QCOMPARE(list.SelectedFile(), 2);
        QCOMPARE(int(list.LastFileIndex()), 2);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().toInt(), 2);
        // A rebuild with fewer logfiles, and one with none.
        t.SetLoadedFileCount(1);
        QCOMPARE(list.Rebuild(t), 1);
        QCOMPARE(list.SelectedFile(), 0);
        t.SetLoadedFileCount(0);
        QCOMPARE(list.Rebuild(t), 0);
        QCOMPARE(list.SelectedFile(), -1);
    }

    // A row left without a new one is remembered and selected again; leaving it emits nothing.
    void keepsASelection() {
        TTarvo t;
        Fill(t, 3);
        TLogfileList list;
        list.Rebuild(t);
        list.SelectFile(1);
        QSignalSpy selected(&list, &TLogfileList::RowSelected);
        list.fileView->clearSelection();
        QCOMPARE(selected.count(), 0);
        QCOMPARE(list.SelectedFile(), -1);
        list.RestoreSelection();
        QCOMPARE(list.SelectedFile(), 1);
        QCOMPARE(selected.count(), 1);
        // The first row unless a row of a loaded logfile is selected.
        QVERIFY(!list.SelectFirstUnlessValid(3));
        QVERIFY(list.SelectFirstUnlessValid(1));
        QCOMPARE(list.SelectedFile(), 0);
        QVERIFY(!list.SelectFirstUnlessValid(1));
        // The current row without its selection (Ctrl+Space) is selected again.
        list.fileView->clearSelection();
        QCOMPARE(list.fileView->currentItem(), list.fileView->topLevelItem(0));
        QVERIFY(list.SelectFirstUnlessValid(3));
        QCOMPARE(list.SelectedFile(), 0);
    }

    // Ctrl+click and Shift+click select several rows, kept in the order of selection; each
    // change names the first selected. A plain click returns to one row.
    void severalRows() {
        TTarvo t;
        Fill(t, 4);
        TLogfileList list;
        list.resize(800, 300);
        list.show();
        list.Rebuild(t); // row 3 selected
        QSignalSpy selected(&list, &TLogfileList::RowSelected);
        QWidget* view = list.fileView->viewport();
        const auto click = [&](int Row, Qt::KeyboardModifiers Keys) {
            const QRect r = list.fileView->visualItemRect(list.fileView->topLevelItem(Row));
            QTest::mouseClick(view, Qt::LeftButton, Keys, r.center());
        };
        click(1, Qt::ControlModifier);
        QCOMPARE(list.SelectedFiles(), (QList<int>{3, 1}));
        QCOMPARE(list.SelectedFile(), 3);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.last().first().toInt(), 3);
        click(0, Qt::ControlModifier);
        QCOMPARE(list.SelectedFiles(), (QList<int>{3, 1, 0}));
        // Leaving the first selected makes the next one first.
        click(3, Qt::ControlModifier);
        QCOMPARE(list.SelectedFiles(), (QList<int>{1, 0}));
        QCOMPARE(selected.last().first().toInt(), 1);
        // A plain click: that row alone, as with one row selected before.
        click(2, Qt::NoModifier);
        QCOMPARE(list.SelectedFiles(), (QList<int>{2}));
        QCOMPARE(selected.last().first().toInt(), 2);
        QCOMPARE(int(list.LastFileIndex()), 2);
        // Shift+click: the rows from the current one.
        click(0, Qt::ShiftModifier);
        QCOMPARE(list.SelectedFiles(), (QList<int>{2, 0, 1}));
        QCOMPARE(selected.last().first().toInt(), 2);
        // Leaving all but one by Ctrl+click shows that one alone.
        const int before = int(selected.count());
        click(2, Qt::ControlModifier);
        click(1, Qt::ControlModifier);
        QCOMPARE(list.SelectedFiles(), (QList<int>{0}));
        QCOMPARE(selected.count(), before + 2);
        QCOMPARE(selected.last().first().toInt(), 0);
        // A rebuild starts again from the last row alone.
        list.Rebuild(t);
        QCOMPARE(list.SelectedFiles(), (QList<int>{3}));
    }

    // The state's part: the tool bar with logfiles loaded, list and commands at rest during
    // an exchange, and the download hint.
    void state_data() {
        QTest::addColumn<bool>("logData");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("hint");
        QTest::newRow("nothing loaded") << false << false << false;
        QTest::newRow("loaded") << true << false << false;
        QTest::newRow("loaded, exchange running") << true << true << false;
        QTest::newRow("logger holds logfiles") << false << false << true;
        QTest::newRow("connecting") << false << true << false;
    }
    void state() {
        QFETCH(bool, logData);
        QFETCH(bool, busy);
        QFETCH(bool, hint);
        TLogfileList list;
        list.show();
        list.ShowState(logData, busy, hint);
        QCOMPARE(list.FileToolBar->isVisible(), logData);
        for (QAction* a :
             {list.SaveButton, list.SaveAllButton, list.PropsButton, list.DeleteButton})
            QCOMPARE(a->isEnabled(), logData && !busy);
        QCOMPARE(list.fileView->isEnabled(), !busy);
        QCOMPARE(list.LogfileInfoPanel->isVisible(), hint);
    }

    // The frame around the list shows the keyboard focus.
    void focusFrame() {
        TLogfileList list;
        const QColor normal = list.BorderShape1->palette().color(QPalette::WindowText);
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(list.fileView, &in);
        QCOMPARE(list.BorderShape1->palette().color(QPalette::WindowText),
                 list.palette().color(QPalette::Highlight));
        QCOMPARE(list.BorderShape1->lineWidth(), 2);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(list.fileView, &out);
        QCOMPARE(list.BorderShape1->palette().color(QPalette::WindowText), normal);
        QCOMPARE(list.BorderShape1->lineWidth(), 1);
    }

    // The page logic without a window: the data view moves with the page, the current logfile
    // follows the page, each change loads the view once, and the live page keeps the live
    // logfile whatever the list does.
    void pagesAroundTheList() {
        TTarvo t;
        Fill(t, 3);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* pages = new QTabWidget;
        layout->addWidget(pages);
        QList<QWidget*> sheets;
        for (int i = 0; i < 3; ++i) {
            sheets << new QWidget;
            new QVBoxLayout(sheets[i]);
            pages->addTab(sheets[i], QString::number(i));
        }
        static_cast<QBoxLayout*>(sheets[2]->layout())->addStretch(1); // below the live panel
        auto* list = new TLogfileList;
        layout->addWidget(list);
        auto* set = new TDataSet(sheets[1]);
        sheets[1]->layout()->addWidget(set);
        TDataView view(*pages, *list, *set, t);
        int device = 0, emptyLive = 0, shown = 0;
        view.DevicePageShown = [&] { ++device; };
        view.EmptyLivePageShown = [&] { ++emptyLive; };
        view.PageShown = [&] { ++shown; };
        QSignalSpy loads(&view, &TDataView::LoadDataView);
        const auto last = [&] { return loads.isEmpty() ? -2 : loads.last().first().toInt(); };

        view.Rebuild(); // the last row is selected and loaded
        QCOMPARE(loads.count(), 1);
        QCOMPARE(last(), 2);
        QCOMPARE(view.CurrentIndex(), -1);
        QCOMPARE(view.ChartSelection(), QList<int>());

        view.SetPage(TDataView::LoggerPage);
        QCOMPARE(loads.count(), 2);
        QCOMPARE(last(), 2);
        QCOMPARE(view.CurrentIndex(), 2);
        QCOMPARE(view.ChartSelection(), QList<int>{2});
        QCOMPARE(set->parentWidget(), sheets[1]);

        view.SetPage(TDataView::LivePage); // nothing recorded: prepared, nothing loaded
        QCOMPARE(loads.count(), 2);
        QCOMPARE(emptyLive, 1);
        QCOMPARE(set->parentWidget(), sheets[2]);
        QCOMPARE(sheets[2]->layout()->count(), 1); // in place of the stretch
        QVERIFY(list->isHidden());
        QCOMPARE(view.CurrentIndex(), LiveFileIndex);
        QCOMPARE(view.ChartSelection(), QList<int>());
        list->SelectFile(0);
        QCOMPARE(loads.count(), 2);

        t.LiveData().SetMeasurands(2);
        t.LiveData().AddData(std::uint16_t(6554));
        t.LiveData().AddData(std::uint16_t(6554));
        view.SetPage(TDataView::LivePage); // the page shown again is brought up to date
        QCOMPARE(loads.count(), 3);
        QCOMPARE(last(), LiveFileIndex);
        view.Rebuild(); // the live page keeps its recording
        QCOMPARE(last(), LiveFileIndex);

        view.ShowNone();
        QCOMPARE(last(), -1);
        QCOMPARE(pages->currentIndex(), int(TDataView::DevicePage));
        QCOMPARE(list->fileView->topLevelItemCount(), 0);
        QCOMPARE(device, 1);
        QCOMPARE(shown, 4);
    }
};

QTEST_MAIN(TestLogfileList)
#include "test_logfilelist.moc"
