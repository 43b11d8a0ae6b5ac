// SPDX-License-Identifier: GPL-3.0-or-later
// Logfile and zoom records, and the instrument record's ownership and unsaved marks.
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "protocol/Tarvo.h"

#include <QTest>
#include <cmath>
#include <cstring>

// Each private slot builds its own TLogfile or TTarvo, so the slots share no state; each slot with
// a _data partner runs once per row that partner adds.
class TestLogfile : public QObject {
    Q_OBJECT
private slots:
    void newLogfile();
    void endTime_data();
    void endTime();
    void dataFloat();
    void zoomFollowsRanges();
    void clearKeepsHeader();
    void assign();
    void zoomAssign();
    void tarvoRecord();
};

// A fresh logfile has no samples, comes from the device, holds the default "0;Name;Value" in every
// file-info slot, and has two unassigned zooms, the current one pointing back to it.
void TestLogfile::newLogfile() {
    TLogfile f;
    QCOMPARE(f.Count(), 0);
    QCOMPARE(f.Source(), fsDevice);
    for (int i = 0; i < FileInfoCount; ++i)
        QCOMPARE(f.GetFileInfo(i), QStringLiteral("0;Name;Value"));
    QVERIFY(!f.CurrentZoom().IsAssigned());
    QVERIFY(!f.CustomZoom().IsAssigned());
    QCOMPARE(f.CurrentZoom().Owner(), &f);
    // An unset bound is the quiet NaN FFF8000000000000.
    const double bound = f.CurrentZoom().PressMin();
    // Comparing the bits pins this exact quiet NaN rather than accepting any NaN.
    quint64 bits;
    std::memcpy(&bits, &bound, 8);
    QCOMPARE(bits, Q_UINT64_C(0xFFF8000000000000));
    QVERIFY(!f.Changed());
    f.AddData(1);
    QVERIFY(f.Changed());
    // Clearing the mark before each step shows which call alone set it: AddData and SetFileInfo
    // do, and the header setters below do not.
    f.SetChanged(false);
    f.SetFileInfo(2, QStringLiteral("1;a;b"));
    QVERIFY(f.Changed());
    f.SetChanged(false);
    f.SetSamplerate(3); // header writes leave the mark alone
    f.SetPMAX(2);
    QVERIFY(!f.Changed());
}

// EndTime is the start plus one sample period per point. Pressure (0) counts every value, while
// pairs (2) and the unknown code 5 count whole pairs, so 7 values give 3 intervals and the seventh
// is dropped.
void TestLogfile::endTime_data() {
    QTest::addColumn<int>("measurands");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("intervals");
    QTest::newRow("pressure, 3 samples") << 0 << 3 << 3;
    QTest::newRow("pairs, 7 samples") << 2 << 7 << 3;
    QTest::newRow("unknown code counts pairs") << 5 << 7 << 3;
    QTest::newRow("temperature, none") << 1 << 0 << 0;
}

void TestLogfile::endTime() {
    QFETCH(int, measurands);
    QFETCH(int, count);
    QFETCH(int, intervals);
    TLogfile f;
    f.SetMeasurands(std::uint8_t(measurands));
    f.SetSamplerate(5); // 1 s
    f.SetStartTime(45000.5);
    for (int i = 0; i < count; ++i)
        f.AddData(std::uint16_t(i));
    QCOMPARE(f.Count(), count);
    // With a 1 s period the end is 1000 ms per point past the start, so 3 pairs give
    // IncMilliSecond(45000.5, 3000).
    QCOMPARE(f.EndTime(), IncMilliSecond(45000.5, 1000.0 * intervals));
}

// Even positions hold 58981 and odd ones 0. With the range 0 to 10, 58981 converts to the top of
// the pressure range, 10.0, and 0 as a temperature converts to -40. The measurands code alone
// decides which conversion a position gets, and an unknown code gives NaN.
void TestLogfile::dataFloat() {
    TLogfile f;
    f.SetPMIN(0);
    f.SetPMAX(10);
    for (int i = 0; i < 7; ++i)
        f.AddData(i % 2 ? 0 : 58981);
    f.SetMeasurands(2);
    QCOMPARE(double(f.GetDataFloat(6)), 10.0);  // even: pressure
    QCOMPARE(double(f.GetDataFloat(5)), -40.0); // odd: temperature
    f.SetMeasurands(1);
    QCOMPARE(double(f.GetDataFloat(6)), 58981 * 0.00190734 - 40);
    f.SetMeasurands(5);
    QVERIFY(std::isnan(f.GetDataFloat(0)));
    // SetCount grows the sample list with zeros and keeps the stored values: index 8 reads 0,
    // while index 6 still reads 58981. A smaller count shrinks the list.
    f.SetCount(9);
    QCOMPARE(f.Count(), 9);
    QCOMPARE(int(f.GetData(8)), 0);
    QCOMPARE(int(f.GetData(6)), 58981);
    f.SetCount(2);
    QCOMPARE(f.Count(), 2);
}

// The current zoom follows the range setters only for the measurands recorded, and only once both
// bounds of a quantity are set. It holds bounds in the display unit, so TMAX 85 reads 185 with
// Tempunit 1 and PMAX 2 reads 2000 with Pressunit 1.
void TestLogfile::zoomFollowsRanges() {
    TLogfile f;
    f.SetMeasurands(1); // temperature only: pressure bounds stay unset
    f.SetPMIN(0);
    f.SetPMAX(10);
    QVERIFY(!f.CurrentZoom().PressAssigned());
    f.SetTempunit(1);
    f.SetTMIN(-40);
    f.SetTMAX(85);
    QVERIFY(f.CurrentZoom().TempAssigned());
    QCOMPARE(f.CurrentZoom().TempMax(), 185.0);

    TLogfile g;
    g.SetMeasurands(0); // pressure only: temperature bounds stay unset
    g.SetTMIN(-40);
    QVERIFY(!g.CurrentZoom().TempAssigned());
    g.SetPressunit(1);
    g.SetPMIN(0);
    QVERIFY(!g.CurrentZoom().PressAssigned()); // one bound only
    QVERIFY(!g.CurrentZoom().IsAssigned());
    g.SetPMAX(2);
    QCOMPARE(g.CurrentZoom().PressMax(), 2000.0);
    QVERIFY(g.CurrentZoom().PressAssigned());
    g.SetSamplerate(4);
    g.AddData(1);
    g.AddData(2);
    g.SetStartTime(10);
    QCOMPARE(g.CurrentZoom().TimeMin(), 10.0);
    QCOMPARE(g.CurrentZoom().TimeMax(), g.EndTime());
    QVERIFY(!g.CustomZoom().IsAssigned()); // only Clear and Assign write the custom zoom
}

// Clear empties the samples, resets the unsaved mark and unassigns both zooms, but keeps header
// fields such as sample rate, start time, stored PMAX and file info.
void TestLogfile::clearKeepsHeader() {
    TLogfile f;
    f.SetSamplerate(7);
    f.SetStartTime(123.25);
    f.SetPMAX(4);
    f.SetFileInfo(0, QStringLiteral("1;x;y"));
    f.AddData(5);
    f.CustomZoom().SetPressMin(1);
    f.CustomZoom().SetPressMax(2);
    f.Clear();
    QCOMPARE(f.Count(), 0);
    QVERIFY(!f.Changed());
    QCOMPARE(f.Samplerate(), 7);
    QCOMPARE(f.StartTime(), 123.25);
    QCOMPARE(f.StoredPMAX(), 4.0L);
    QCOMPARE(f.GetFileInfo(0), QStringLiteral("1;x;y"));
    QVERIFY(!f.CurrentZoom().IsAssigned());
    QVERIFY(!f.CustomZoom().IsAssigned());
}

void TestLogfile::assign() {
    TTarvo owner;
    TLogfile& a = *owner.GetFile(0);
    TLogfile& b = *owner.GetFile(1);
    a.SetSource(fsLiveMeasurement);
    a.SetName(QStringLiteral("run"));
    a.SetSensorSerialNo(77);
    a.SetSamplerate(21);
    a.SetPresstype(2);
    a.SetPressunit(32);
    a.SetTempunit(1);
    a.SetMeasurands(2);
    a.SetUserUnitFactor(3);
    a.SetUserUnitString(QStringLiteral("kN"));
    a.SetPMIN(1);
    a.SetPMAX(5);
    a.SetTMIN(-10);
    a.SetTMAX(50);
    a.SetFileInfo(4, QStringLiteral("1;Site;Well 4"));
    a.AddData(11);
    a.AddData(22);
    a.SetStartTime(99);
    a.CustomZoom().SetTimeMin(1);
    // The AddData calls marked a as changed; clearing b's mark first shows that Assign copies
    // everything except that mark.
    b.SetChanged(false);
    QVERIFY(b.Assign(a));
    QCOMPARE(b.Source(), fsLiveMeasurement);
    QCOMPARE(b.Name(), QStringLiteral("run"));
    QCOMPARE(b.SensorSerialNo(), 77);
    QCOMPARE(b.Samplerate(), 21);
    QCOMPARE(b.Presstype(), 2);
    QCOMPARE(b.Pressunit(), 32);
    QCOMPARE(b.Tempunit(), 1);
    QCOMPARE(b.Measurands(), 2);
    QCOMPARE(b.UserUnitFactor(), 3.0L);
    QCOMPARE(b.UserUnitString(), QStringLiteral("kN"));
    QCOMPARE(b.StoredPMIN(), 1.0L);
    QCOMPARE(b.StoredPMAX(), 5.0L);
    QCOMPARE(b.TMAX(), 50.0L);
    QCOMPARE(b.GetFileInfo(4), QStringLiteral("1;Site;Well 4"));
    QCOMPARE(b.Data(), a.Data());
    QCOMPARE(b.StartTime(), 99.0);
    QCOMPARE(b.CurrentZoom().PressMax(), a.CurrentZoom().PressMax());
    QCOMPARE(b.CustomZoom().TimeMin(), 1.0);
    QCOMPARE(b.CurrentZoom().Owner(), &b); // zooms stay the target's
    QVERIFY(!b.Changed());                 // the mark is not copied
    a.SetData(0, 33);
    QCOMPARE(int(b.GetData(0)), 11); // a copy, not shared
    // Any other kind of source is refused.
    TZoom zoom;
    QVERIFY(!b.Assign(zoom));
}

// Assigning a zoom copies its bounds and their assigned flags and also takes over its owner, so an
// ownerless zoom ends up owned by the source's logfile. A logfile as the source is refused.
void TestLogfile::zoomAssign() {
    TLogfile f;
    f.CurrentZoom().SetPressMin(1);
    f.CurrentZoom().SetPressMax(2);
    TZoom loose; // as the settings dialog holds one, without an owner
    QCOMPARE(loose.Owner(), nullptr);
    QVERIFY(loose.Assign(f.CurrentZoom()));
    QCOMPARE(loose.Owner(), &f);
    QCOMPARE(loose.PressMax(), 2.0);
    QVERIFY(loose.PressAssigned());
    QVERIFY(!loose.TimeAssigned());
    QVERIFY(!loose.Assign(f));
}

// A new TTarvo carries the temperature range -40 to 85 and passes it to every slot up to
// LiveFileIndex, each owned by the record; the last slot is LiveData. Indices outside the slots,
// such as 17 and -1, give null.
void TestLogfile::tarvoRecord() {
    TTarvo t;
    QCOMPARE(t.TMIN(), -40.0L);
    QCOMPARE(t.TMAX(), 85.0L);
    QVERIFY(!t.Changed());
    for (int i = 0; i <= LiveFileIndex; ++i) {
        QVERIFY(t.GetFile(i));
        QCOMPARE(t.GetFile(i)->Owner(), &t);
        QCOMPARE(t.GetFile(i)->TMIN(), -40.0L);
        QCOMPARE(t.GetFile(i)->TMAX(), 85.0L);
    }
    QCOMPARE(t.GetFile(LiveFileIndex), &t.LiveData());
    QCOMPARE(t.GetFile(17), nullptr);
    QCOMPARE(t.GetFile(-1), nullptr);

    // Changed: own flag, loaded slots, the live logfile; slots beyond the loaded count do not
    // count.
    t.GetFile(5)->AddData(1);
    QVERIFY(!t.Changed());
    t.SetLoadedFileCount(6);
    QVERIFY(t.Changed());
    t.GetFile(5)->SetChanged(false);
    t.LiveData().AddData(1);
    QVERIFY(t.Changed());
    t.LiveData().SetChanged(false);
    t.SetChanged(true);
    QVERIFY(t.Changed());

    t.SetSerial(9);
    // Clear resets the loaded count, slot 5, the live data and the marks, but keeps the serial
    // number.
    t.Clear();
    QCOMPARE(t.LoadedFileCount(), 0);
    QCOMPARE(t.GetFile(5)->Count(), 0);
    QCOMPARE(t.LiveData().Count(), 0);
    QVERIFY(!t.Changed());
    QCOMPARE(t.Serial(), 9);
}

QTEST_GUILESS_MAIN(TestLogfile)
#include "test_logfile.moc"
