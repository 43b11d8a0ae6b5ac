// SPDX-License-Identifier: GPL-3.0-or-later
// The data table: cell texts per measurands code, row counts, the empty logfile, the wheel and
// keyboard bounds, row times from the shared sample clock, and a read-only fixed look.
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "support/ScriptedResponder.h"
#include "support/TestLocale.h"
#include "view/DataSet.h"
#include "view/DataTable.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <memory>

namespace {
TDateTime Make(int Y, int M, int D, int h = 0, int m = 0, int s = 0) {
    TDateTime v = 0;
    TryEncodeDateTime({Y, M, D, h, m, s, 0}, v);
    return v;
}

// 0 to 10 bar relative, °C, one sample a second from 14.03.2026 09:05:07.
std::unique_ptr<TLogfile> MakeLogfile(int Measurands, const QList<int>& Raw) {
    auto f = std::make_unique<TLogfile>();
    f->SetMeasurands(std::uint8_t(Measurands));
    f->SetPressunit(0);
    f->SetTempunit(0);
    f->SetPMIN(0);
    f->SetPMAX(10);
    f->SetSamplerate(5); // 1000 ms
    f->SetStartTime(Make(2026, 3, 14, 9, 5, 7));
    for (int r : Raw)
        f->AddData(std::uint16_t(r));
    return f;
}

std::unique_ptr<TLogfile> MakeCount(int Measurands, int Count) {
    auto f = MakeLogfile(Measurands, {});
    f->SetCount(Count);
    return f;
}

void Wheel(TDataGrid& Grid, int Angle) {
    const QPointF pos(10, 10);
    QWheelEvent ev(pos, Grid.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, Angle), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Grid.viewport(), &ev);
}

// A grid whose viewport holds exactly Rows whole rows.
void ShowRows(TDataGrid& Grid, int Rows) {
    Grid.resize(520, 200);
    Grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Grid));
    const int extra = Grid.height() - Grid.viewport()->height();
    Grid.resize(520, extra + Rows * TDataGrid::RowHeight + 5);
    QApplication::processEvents();
    QCOMPARE(Grid.VisibleRows(), Rows);
}
} // namespace

class TestTable : public QObject {
    Q_OBJECT
private slots:
    void cells_data();
    void cells();
    void header_data();
    void header();
    void rowCount_data();
    void rowCount();
    void emptyAndReset();
    void wheelBounds_data();
    void wheelBounds();
    void keyboard();
    void rowTimes();
    void tenMillionSamples();
    void changedLogfile();
    void fixedLookReadOnly();
};

void TestTable::cells_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("raw");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("expected");
    // Pressure 6554 = 0 bar, 58981 = 10 bar, 32768 = 5.0001 bar (three decimals below 100);
    // temperature 0 = -40 °C, 32768 = 22.4997 °C, 65535 = 84.9975 °C.
    const QList<int> press{6554, 58981, 32768};
    const QList<int> temp{0, 32768, 65535};
    const QList<int> pairs{6554, 0, 58981, 32768, 32768, 65535};
    QTest::newRow("pressure, first")
        << 0 << press << 0 << QStringList{"1", "14.03.2026 09:05:07", "0,000", "- - -"};
    QTest::newRow("pressure, last")
        << 0 << press << 2 << QStringList{"3", "14.03.2026 09:05:09", "5,000", "- - -"};
    QTest::newRow("temperature") << 1 << temp << 1
                                 << QStringList{"2", "14.03.2026 09:05:08", "- - -", "22,5"};
    QTest::newRow("temperature, low")
        << 1 << temp << 0 << QStringList{"1", "14.03.2026 09:05:07", "- - -", "-40,0"};
    QTest::newRow("pairs, first") << 2 << pairs << 0
                                  << QStringList{"1", "14.03.2026 09:05:07", "0,000", "-40,0"};
    QTest::newRow("pairs, second")
        << 2 << pairs << 1 << QStringList{"2", "14.03.2026 09:05:08", "10,000", "22,5"};
    QTest::newRow("pairs, last") << 2 << pairs << 2
                                 << QStringList{"3", "14.03.2026 09:05:09", "5,000", "85,0"};
    QTest::newRow("past the last row") << 2 << pairs << 3 << QStringList{"", "", "", ""};
    QTest::newRow("before the first row") << 0 << press << -1 << QStringList{"", "", "", ""};
}

void TestTable::cells() {
    QFETCH(int, code);
    QFETCH(QList<int>, raw);
    QFETCH(int, row);
    QFETCH(QStringList, expected);
    LocaleScope locale("de_DE");
    auto f = MakeLogfile(code, raw);
    TDataGrid grid;
    grid.Table()->Load(f.get());
    QStringList got;
    for (int c = 0; c < TDataTableModel::ColumnCount; ++c)
        got << grid.Table()->CellText(row, c);
    QCOMPARE(got, expected);
    // The view asks the same texts through its own rows.
    if (row >= 0 && row < grid.Table()->RowCount()) {
        const QAbstractItemModel* shown = grid.model();
        for (int c = 0; c < TDataTableModel::ColumnCount; ++c)
            QCOMPARE(shown->index(row, c).data().toString(), expected[c]);
    }
}

void TestTable::header_data() {
    QTest::addColumn<int>("pressunit");
    QTest::addColumn<int>("tempunit");
    QTest::addColumn<QString>("pressure");
    QTest::addColumn<QString>("temperature");
    QTest::newRow("bar, °C") << 0 << 0 << "Pressure [bar]" << QString::fromUtf8("Temperature [°C]");
    QTest::newRow("psi, °F") << 2 << 1 << "Pressure [psi]" << QString::fromUtf8("Temperature [°F]");
    QTest::newRow("user unit, K") << 32 << 2 << "Pressure [inH2O]"
                                  << "Temperature [K]";
}

void TestTable::header() {
    QFETCH(int, pressunit);
    QFETCH(int, tempunit);
    QFETCH(QString, pressure);
    QFETCH(QString, temperature);
    auto f = MakeLogfile(0, {6554});
    f->SetPressunit(std::uint8_t(pressunit));
    f->SetTempunit(std::uint8_t(tempunit));
    f->SetUserUnitString(QStringLiteral("inH2O"));
    f->SetUserUnitFactor(401.463);
    const QStringList expected{"#", "Date/Time", pressure, temperature};
    // Every measurands code shows both unit columns; the value cells carry no unit.
    for (int code : {0, 1, 2}) {
        f->SetMeasurands(std::uint8_t(code));
        TDataGrid grid;
        grid.Table()->Load(f.get());
        QStringList got;
        for (int c = 0; c < TDataTableModel::ColumnCount; ++c)
            got << grid.model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(got, expected);
        // The new recording's header: the same units, no rows.
        grid.Table()->ShowHeader(*f);
        QCOMPARE(grid.Table()->HeaderText(2), pressure);
        QCOMPARE(grid.Table()->HeaderText(3), temperature);
        QCOMPARE(grid.model()->rowCount(), 0);
    }
}

void TestTable::rowCount_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::newRow("pressure, 3") << 0 << 3 << 3;
    QTest::newRow("temperature, 3") << 1 << 3 << 3;
    QTest::newRow("pairs, 10") << 2 << 10 << 5;
    QTest::newRow("pairs, 9: the unpaired pressure is not listed") << 2 << 9 << 4;
    QTest::newRow("pairs, 1") << 2 << 1 << 0;
    QTest::newRow("pressure, none") << 0 << 0 << 0;
    QTest::newRow("pairs, none") << 2 << 0 << 0;
}

void TestTable::rowCount() {
    QFETCH(int, code);
    QFETCH(int, count);
    QFETCH(int, rows);
    auto f = MakeCount(code, count);
    TDataSet set;
    set.LoadStringGrid(f.get());
    TDataGrid* grid = set.findChild<TDataGrid*>(QStringLiteral("StringGrid"));
    QVERIFY(grid);
    QCOMPARE(grid->Table()->RowCount(), rows);
    QCOMPARE(grid->Table()->rowCount(), rows);
    // The view holds at most a screenful of them.
    QCOMPARE(grid->model()->rowCount(), std::min(rows, grid->VisibleRows() + 1));
    QVERIFY(grid->Table()->CellText(rows - 1, 0) == (rows > 0 ? QString::number(rows) : ""));
    QVERIFY(grid->Table()->CellText(rows, 0).isEmpty());
}

void TestTable::emptyAndReset() {
    // A logfile without samples is no failure: the header stays, and nothing is said.
    ScriptedResponder responder;
    auto empty = MakeCount(2, 0);
    TDataSet set;
    set.resize(600, 400);
    set.setCurrentIndex(1);
    set.show();
    QVERIFY(QTest::qWaitForWindowExposed(&set));
    TDataGrid* grid = set.StringGrid();
    auto full = MakeCount(2, 40);
    set.LoadStringGrid(full.get());
    QCOMPARE(grid->model()->rowCount(), std::min(20, grid->VisibleRows() + 1));
    set.LoadStringGrid(empty.get());
    QApplication::processEvents();
    QCOMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(grid->Table()->HeaderText(0), QStringLiteral("#"));
    QCOMPARE(grid->Table()->HeaderText(2), QStringLiteral("Pressure [bar]"));
    QVERIFY(!grid->horizontalHeader()->isHidden());
    QVERIFY(!grid->grab().isNull());
    QVERIFY(responder.Messages().isEmpty());

    // Discarding all data empties every cell, the header's included.
    set.ClearGrid();
    QCOMPARE(grid->model()->rowCount(), 0);
    QVERIFY(grid->Table()->Logfile() == nullptr);
    for (int c = 0; c < TDataTableModel::ColumnCount; ++c)
        QVERIFY(grid->model()->headerData(c, Qt::Horizontal).toString().isEmpty());
    // A new recording: its units in the header, no rows, no pointer kept to the live logfile.
    set.ResetStringGrid(*full);
    QCOMPARE(grid->Table()->HeaderText(3), QString::fromUtf8("Temperature [°C]"));
    QCOMPARE(grid->model()->rowCount(), 0);
    QVERIFY(grid->Table()->Logfile() == nullptr);
    QVERIFY(responder.Messages().isEmpty());
}

void TestTable::wheelBounds_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("angles"); // wheel turns, 120 per step, positive up
    QTest::addColumn<QList<int>>("tops");   // top row after each turn
    // 100 rows, 10 visible: the top row runs from 0 to 90.
    QTest::newRow("up at the top") << 100 << QList<int>{120, 360} << QList<int>{0, 0};
    QTest::newRow("one row per step") << 100 << QList<int>{-120, -120, 120} << QList<int>{1, 2, 1};
    QTest::newRow("a turn of three steps") << 100 << QList<int>{-360} << QList<int>{3};
    QTest::newRow("half steps add up") << 100 << QList<int>{-60, -60, 60} << QList<int>{0, 1, 1};
    QTest::newRow("down to the last row")
        << 100 << QList<int>{-120 * 89, -120, -120, -1200} << QList<int>{89, 90, 90, 90};
    QTest::newRow("fewer rows than the view holds")
        << 5 << QList<int>{-120, 120} << QList<int>{0, 0};
    QTest::newRow("exactly a screenful") << 10 << QList<int>{-120} << QList<int>{0};
    QTest::newRow("one more than a screenful") << 11 << QList<int>{-240, 120} << QList<int>{1, 0};
}

void TestTable::wheelBounds() {
    QFETCH(int, rows);
    QFETCH(QList<int>, angles);
    QFETCH(QList<int>, tops);
    auto f = MakeCount(0, rows);
    TDataGrid grid;
    ShowRows(grid, 10);
    grid.Table()->Load(f.get());
    for (int i = 0; i < angles.size(); ++i) {
        Wheel(grid, angles[i]);
        QCOMPARE(grid.TopRow(), tops[i]);
        QCOMPARE(grid.verticalScrollBar()->value(), tops[i]);
        // The rows on screen are the rows from the top row on, the first one whole just
        // below the header.
        QCOMPARE(grid.model()->index(0, 0).data().toString(), QString::number(tops[i] + 1));
        QCOMPARE(grid.rowViewportPosition(0), 0);
    }
    QCOMPARE(grid.verticalScrollBar()->maximum(), std::max(0, rows - 10));
    // At the bottom the last row is the last whole row on screen.
    grid.SetTopRow(rows);
    QCOMPARE(grid.RowAtWindow(std::min(rows, 10) - 1), rows - 1);
    QCOMPARE(grid.rowViewportPosition(0), 0);
    // The scroll bar moved by hand names a top row as well; no row is cut by the header.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
    QCOMPARE(grid.TopRow(), grid.verticalScrollBar()->maximum() / 2);
    QCOMPARE(grid.rowViewportPosition(0), 0);
}

void TestTable::keyboard() {
    auto f = MakeCount(0, 100);
    TDataGrid grid;
    ShowRows(grid, 10);
    grid.Table()->Load(f.get());
    grid.setFocus();
    grid.SetCurrentRow(9);
    QCOMPARE(grid.TopRow(), 0);
    QTest::keyClick(&grid, Qt::Key_Down); // past the bottom: the table follows one row
    QCOMPARE(grid.CurrentRow(), 10);
    QCOMPARE(grid.TopRow(), 1);
    QCOMPARE(grid.currentIndex().data().toString(), QStringLiteral("11"));
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid.CurrentRow(), 99);
    QCOMPARE(grid.TopRow(), 90);
    QTest::keyClick(&grid, Qt::Key_PageUp);
    QCOMPARE(grid.CurrentRow(), 89);
    QCOMPARE(grid.TopRow(), 89);
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid.CurrentRow(), 0);
    QCOMPARE(grid.TopRow(), 0);
    QTest::keyClick(&grid, Qt::Key_Up);
    QCOMPARE(grid.CurrentRow(), 0);
    // The selection is the whole row under the cursor, moved along with the rows.
    grid.SetTopRow(50);
    QVERIFY(!grid.selectionModel()->hasSelection());
    grid.SetTopRow(0);
    QCOMPARE(grid.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid.selectionModel()->selectedIndexes().size(), TDataTableModel::ColumnCount);
}

void TestTable::rowTimes() {
    // Each row takes its time from the shared sample clock, as the chart's points do; a
    // 333 ms interval accumulated as a floating step would drift from it.
    auto f = MakeCount(2, 2 * 300000);
    f->SetSamplerate(3); // 333 ms
    f->SetStartTime(Make(2020, 2, 29, 23, 59, 59));
    TDataGrid grid;
    grid.Table()->Load(f.get());
    for (int row : {0, 1, 4, 12345, 299999}) {
        QCOMPARE(grid.Table()->RowTime(row), SampleTime(*f, row));
        QCOMPARE(grid.Table()->CellText(row, TDataTableModel::tcDateTime),
                 DateTimeToStrMs(SampleTime(*f, row)));
    }
    // Samples less than a second apart show milliseconds, in every row's one shape (midnight
    // included), from the logger as from a live recording; a slower logfile as before.
    LocaleScope locale("de_DE");
    grid.Table()->Load(f.get());
    QCOMPARE(grid.Table()->CellText(3, TDataTableModel::tcDateTime),
             QStringLiteral("29.02.2020 23:59:59,999"));
    QCOMPARE(grid.Table()->CellText(4, TDataTableModel::tcDateTime),
             QStringLiteral("01.03.2020 00:00:00,332"));
    f->SetSource(fsLiveMeasurement);
    f->SetSamplerate(21); // 50 ms
    f->SetStartTime(Make(2026, 3, 14, 23, 59, 59) + 950.0 / MSecsPerDay);
    grid.Table()->Load(f.get());
    QCOMPARE(grid.Table()->CellText(0, TDataTableModel::tcDateTime),
             QStringLiteral("14.03.2026 23:59:59,950"));
    QCOMPARE(grid.Table()->CellText(1, TDataTableModel::tcDateTime),
             QStringLiteral("15.03.2026 00:00:00,000"));
    f->SetSamplerate(8); // 1 s
    grid.Table()->Load(f.get());
    QCOMPARE(grid.Table()->CellText(0, TDataTableModel::tcDateTime),
             DateTimeToStr(SampleTime(*f, 0)));
}

void TestTable::tenMillionSamples() {
    LocaleScope locale("de_DE");
    auto f = MakeCount(0, 10000000);
    f->SetSamplerate(0); // 125 ms
    f->SetStartTime(Make(2026, 3, 29, 1, 0, 0));
    f->SetData(9999999, 58981);
    TDataGrid grid;
    ShowRows(grid, 10);
    grid.Table()->Load(f.get());
    QCOMPARE(grid.Table()->RowCount(), 10000000);
    QCOMPARE(grid.model()->rowCount(), 11); // a screenful, not ten million
    QCOMPARE(grid.Table()->RowTime(9999999), SampleTime(*f, 9999999));
    // 9 999 999 x 125 ms = 14 d 11:13:19.875 after the start.
    grid.SetTopRow(10000000);
    QCOMPARE(grid.TopRow(), 10000000 - 10);
    const QAbstractItemModel* shown = grid.model();
    QCOMPARE(shown->index(9, 0).data().toString(), QStringLiteral("10000000"));
    QCOMPARE(shown->index(9, 1).data().toString(), QStringLiteral("12.04.2026 12:13:19,875"));
    QCOMPARE(shown->index(9, 2).data().toString(), QStringLiteral("10,000"));
    QVERIFY(!grid.grab().isNull());
    // Dragging the scroll bar's thumb to the middle shows the rows there.
    grid.verticalScrollBar()->setValue(5000000);
    QCOMPARE(grid.TopRow(), 5000000);
    QCOMPARE(shown->index(0, 0).data().toString(), QStringLiteral("5000001"));
}

void TestTable::changedLogfile() {
    // The logfile is emptied or refilled behind the table's back (before the window reloads
    // it): the table shows empty rows, never reads past the samples that are left, and never
    // mixes the old header with new samples.
    auto f = MakeCount(2, 40);
    TDataGrid grid;
    ShowRows(grid, 10);
    grid.Table()->Load(f.get());
    QVERIFY(!grid.Table()->CellText(2, 3).isEmpty());
    for (int count : {7, 0, 400}) {
        f->SetCount(count);
        QCOMPARE(grid.Table()->RowCount(), 20);
        for (int c = 0; c < TDataTableModel::ColumnCount; ++c) {
            QVERIFY(grid.Table()->CellText(0, c).isEmpty());
            QVERIFY(grid.model()->index(2, c).data().toString().isEmpty());
        }
        QVERIFY(!grid.grab().isNull());
    }
    f->Clear();
    grid.Table()->Load(f.get());
    QCOMPARE(grid.Table()->RowCount(), 0);
}

void TestTable::fixedLookReadOnly() {
    auto f = MakeCount(2, 200);
    TDataGrid grid;
    ShowRows(grid, 10);
    grid.Table()->Load(f.get());
    QApplication::processEvents(); // the scroll area shows its bar after the range is set
    const int widths[] = {75, 160, 120, 120};
    for (int c = 0; c < TDataTableModel::ColumnCount; ++c) {
        QCOMPARE(grid.columnWidth(c), widths[c]);
        QCOMPARE(grid.horizontalHeader()->sectionResizeMode(c), QHeaderView::Fixed);
    }
    QCOMPARE(grid.rowHeight(0), 20);
    QCOMPARE(grid.horizontalHeader()->height(), 20);
    QCOMPARE(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(grid.verticalScrollBar()->isVisible());
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);

    // No cell can be edited, by flag, by trigger, or by asking the view.
    const QModelIndex cell = grid.model()->index(1, 2);
    QVERIFY(!(grid.model()->flags(cell) & Qt::ItemIsEditable));
    QVERIFY(!(grid.Table()->flags(grid.Table()->index(1, 2)) & Qt::ItemIsEditable));
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    QTest::keyClick(&grid, Qt::Key_F2);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    QVERIFY(grid.viewport()->findChildren<QLineEdit*>().isEmpty()); // no editor opened
    QVERIFY(!grid.model()->setData(cell, QStringLiteral("1")));
    QVERIFY(!grid.indexWidget(cell));

    // The "#" column and the header have the fill of fixed cells, the values the window's.
    const QImage img = grid.grab().toImage();
    const QPoint header = grid.horizontalHeader()->geometry().topLeft() + QPoint(40, 3);
    const QPoint origin = grid.viewport()->geometry().topLeft();
    const QPoint number =
        origin + grid.visualRect(grid.model()->index(3, 0)).topLeft() + QPoint(60, 2);
    const QPoint value =
        origin + grid.visualRect(grid.model()->index(3, 2)).topLeft() + QPoint(100, 2);
    const QColor face = grid.palette().color(QPalette::Button);
    QCOMPARE(img.pixelColor(header), face);
    QCOMPARE(img.pixelColor(number), face);
    QCOMPARE(img.pixelColor(value), grid.palette().color(QPalette::Base));
}

QTEST_MAIN(TestTable)
#include "test_table.moc"
