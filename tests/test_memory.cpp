// SPDX-License-Identifier: GPL-3.0-or-later
// Logger memory blocks, live values, slot deletion and statistics.
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"

#include <QTest>
#include <cmath>

namespace {
// Long trailer (67 characters), assembled from the layout.
QString LongTrailer(const QString& unit = QStringLiteral("01")) {
    // Fields lie at fixed offsets: date 0-13, pressure unit 14-15, rate 16-17, type 18-19, PMIN
    // 20-27, PMAX 28-35, temperature unit 36-37, measurands 38-39, serial 40-47, factor 48-55,
    // symbol 56-63 and EOF 64-66. trailerErrors_data cuts at these offsets. The 8-digit float
    // fields are 32-bit IEEE values, as 41200000 is 10.0.
    return QStringLiteral("1F0107E70D0509") // start 31 Jan 2023 13:05:09
           + unit                           // pressure unit
           + QStringLiteral("02")           // sample rate
           + QStringLiteral("00")           // pressure type
           + QStringLiteral("00000000")     // PMIN 0.0
           + QStringLiteral("41200000")     // PMAX 10.0
           + QStringLiteral("00")           // temperature unit
           + QStringLiteral("02")           // measurands
           + QStringLiteral("00003039")     // sensor serial 12345
           + QStringLiteral("40000000")     // user unit factor 2.0
           + QStringLiteral("  m*H2O ")     // user unit symbol
           + QStringLiteral("EOF");
}

// Short trailer (39 characters): 14 characters not interpreted, then unit, rate, type, range.
QString ShortTrailer() {
    // The short form has no temperature unit, measurands, serial, factor or symbol, so
    // shortTrailer checks the values the decoder fills in for them. Its first 14 characters are
    // skipped, which leaves the start time as it was set before.
    return QStringLiteral("XXXXXXXXXXXXXX") +
           QStringLiteral("00"
                          "01"
                          "01"
                          "00000000"
                          "41200000") +
           QStringLiteral("EOF");
}

// The revision decides how replies are read: in these tests 0.09 takes the short trailer, 1.00 the
// long one, 0.8 separated live values, and 0.9 and 1.2 the fixed form. The caller owns the
// returned record.
TTarvo* MakeTarvo(const char* rev) {
    auto* t = new TTarvo;
    t->SetSoftwareRev(QString::fromLatin1(rev));
    return t;
}
} // namespace

class TestMemory : public QObject {
    Q_OBJECT
private slots:
    void dataBlocks_data();
    void dataBlocks();
    void longTrailer();
    void shortTrailer();
    void trailerErrors_data();
    void trailerErrors();
    void liveValues_data();
    void liveValues();
    void deleteFile();
    void stats_data();
    void stats();
};

// Each sample is four hex digits. A block whose length is no multiple of four is refused whole
// with seLengthError and stores nothing. A non-hex digit stops at the bad sample with seSomeError
// and keeps the samples before it, so "0000FFFG199A" keeps only 0.
void TestMemory::dataBlocks_data() {
    QTest::addColumn<QString>("block");
    QTest::addColumn<QList<int>>("samples");
    QTest::addColumn<int>("code");
    QTest::newRow("three samples") << "0000FFFF199A" << QList<int>{0, 65535, 6554} << int(seNone);
    // A sample part that is no whole number of samples lost or gained characters on the
    // line: its last digits must not become a sample (84FE read as 084F).
    QTest::newRow("one trailing digit") << "0000FFFF199A1" << QList<int>{} << int(seLengthError);
    QTest::newRow("two trailing digits") << "0000FFFF199A12" << QList<int>{} << int(seLengthError);
    QTest::newRow("lost last digit") << "000084F" << QList<int>{} << int(seLengthError);
    QTest::newRow("lower case") << "abcd" << QList<int>{0xABCD} << int(seNone);
    QTest::newRow("empty") << "" << QList<int>{} << int(seNone);
    QTest::newRow("not hex") << "0000FFFG199A" << QList<int>{0} << int(seSomeError);
}

void TestMemory::dataBlocks() {
    QFETCH(QString, block);
    QFETCH(QList<int>, samples);
    QFETCH(int, code);
    std::unique_ptr<TTarvo> t(MakeTarvo("L01 1.00"));
    std::int32_t address = 10;
    // eof starts true so that the check below shows the decoder clears it for a block without a
    // trailer.
    bool eof = true;
    QCOMPARE(int(t->DecodeMemData(block, 0, address, eof)), code);
    QVERIFY(!eof);
    const TLogfile& f = *t->GetFile(0);
    QCOMPARE(f.Count(), samples.size());
    for (int i = 0; i < samples.size(); ++i)
        QCOMPARE(int(f.GetData(i)), samples[i]);
    // The address advances by one per stored sample, from 10 to 13 for three samples, and not at
    // all for a refused block.
    QCOMPARE(address, 10 + int(samples.size()));
    // The record is marked changed exactly when the block decoded without error, even an empty
    // block.
    QCOMPARE(t->Changed(), code == seNone);
}

// Two blocks go into slot 3. The first gives four samples and no load notice. The second gives two
// more plus the trailer, which sets eof, fills the header fields and calls the load callback once
// with that slot.
void TestMemory::longTrailer() {
    std::unique_ptr<TTarvo> t(MakeTarvo("L01 1.00"));
    int loaded = 0;
    TLogfile* last = nullptr;
    t->SetOnFileLoad([&](TLogfile& f) {
        ++loaded;
        last = &f;
    });
    std::int32_t address = 0;
    bool eof = false;
    QCOMPARE(t->DecodeMemData(QStringLiteral("199A0001199B0002"), 3, address, eof), seNone);
    QCOMPARE(loaded, 0);
    QCOMPARE(t->DecodeMemData(QStringLiteral("E6650003") + LongTrailer(), 3, address, eof), seNone);
    QVERIFY(eof);
    QCOMPARE(loaded, 1);
    QCOMPARE(last, t->GetFile(3));
    const TLogfile& f = *t->GetFile(3);
    QCOMPARE(address, 6);
    QCOMPARE(f.Count(), 6);
    QCOMPARE(int(f.GetData(4)), 0xE665);
    QCOMPARE(f.Pressunit(), 1);
    QCOMPARE(f.Samplerate(), 2);
    QCOMPARE(f.Presstype(), 0);
    QCOMPARE(f.StoredPMAX(), 10.0L);
    QCOMPARE(f.Tempunit(), 0);
    QCOMPARE(f.Measurands(), 2);
    QCOMPARE(f.SensorSerialNo(), 12345);
    QCOMPARE(f.UserUnitFactor(), 2.0L);
    // The symbol field "  m*H2O " is read with its spaces removed and the asterisk turned into
    // Latin-1 B0.
    QCOMPARE(f.UserUnitString(), QString::fromLatin1("m\xB0H2O"));
    QCOMPARE(f.TMIN(), -40.0L);
    QCOMPARE(f.TMAX(), 85.0L);
    TDateTime start;
    QVERIFY(TryEncodeDateTime({2023, 1, 31, 13, 5, 9, 0}, start));
    QCOMPARE(f.StartTime(), start);
    // The current zoom received the full ranges: pressure in mbar, 3 pairs of 250 ms.
    QCOMPARE(f.CurrentZoom().PressMax(), 10000.0);
    QCOMPARE(f.CurrentZoom().TempMin(), -40.0);
    QCOMPARE(f.CurrentZoom().TimeMax(), IncMilliSecond(start, 750));

    // A last block with no samples before its trailer closes the file at the counter.
    address = 4;
    QCOMPARE(t->DecodeMemData(LongTrailer(), 5, address, eof), seNone);
    QVERIFY(eof);
    QCOMPARE(t->GetFile(5)->Count(), 4);
}

// The short form replaces the measurands 2 set beforehand with 0 and fills temperature unit 2,
// symbol USERUNIT, factor 1 and serial 0. Rate 1 and type 1 come from the trailer, and the start
// time stays 1000.
void TestMemory::shortTrailer() {
    std::unique_ptr<TTarvo> t(MakeTarvo("L01 0.09"));
    TLogfile& f = *t->GetFile(0);
    f.SetStartTime(1000.0);
    f.SetMeasurands(2);
    std::int32_t address = 0;
    bool eof = false;
    const QString block = QStringLiteral("199AE665") + ShortTrailer();
    // Two samples take 8 characters, so the rest is the 39-character short trailer.
    QCOMPARE(block.size() - 8, 39);
    QCOMPARE(t->DecodeMemData(block, 0, address, eof), seNone);
    QVERIFY(eof);
    QCOMPARE(f.Count(), 2);
    QCOMPARE(f.Measurands(), 0);
    QCOMPARE(f.Tempunit(), 2);
    QCOMPARE(f.UserUnitString(), QStringLiteral("USERUNIT"));
    QCOMPARE(f.UserUnitFactor(), 1.0L);
    QCOMPARE(f.SensorSerialNo(), 0);
    QCOMPARE(f.StartTime(), 1000.0);
    QCOMPARE(f.Samplerate(), 1);
    QCOMPARE(f.Presstype(), 1);
}

// Each row breaks one trailer field, or the length, and states how many samples before the trailer
// stay in the slot: "unit not hex" keeps two, "date" one, the rest none.
void TestMemory::trailerErrors_data() {
    QTest::addColumn<QString>("rev");
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("samples");
    const QString t = LongTrailer();
    QTest::newRow("unit not hex") << "L01 1.00"
                                  << "00010002" + LongTrailer("0Z") << int(seInteger) << 2;
    QTest::newRow("date") << "L01 1.00"
                          << "0001" + t.left(2) + "FF" + t.mid(4) << int(seDatetime) << 1;
    QTest::newRow("sensor serial")
        << "L01 1.00" << t.left(40) + "0000303Z" + t.mid(48) << int(seInteger) << 0;
    QTest::newRow("factor") << "L01 1.00" << t.left(48) + "4000000Z" + t.mid(56) << int(seFloat)
                            << 0;
    QTest::newRow("PMAX") << "L01 1.00" << t.left(28) + "4120000Z" + t.mid(36) << int(seFloat) << 0;
    // Shorter than its trailer: refused without reading before the text.
    QTest::newRow("short long form") << "L01 1.00" << t.mid(1) << int(seLengthError) << 0;
    QTest::newRow("short short form")
        << "L01 0.09" << ShortTrailer().mid(2) << int(seLengthError) << 0;
    QTest::newRow("only EOF") << "L01 1.00"
                              << "EOF" << int(seLengthError) << 0;
    // Samples before the trailer that are no whole number of samples.
    QTest::newRow("lost digit before long trailer") << "L01 1.00"
                                                    << "000184F" + t << int(seLengthError) << 0;
    QTest::newRow("extra digit before short trailer")
        << "L01 0.09"
        << "199A0" + ShortTrailer() << int(seLengthError) << 0;
}

// On any trailer error the load callback is not called and the record stays unmarked, though
// samples decoded before the trailer in the same block remain.
void TestMemory::trailerErrors() {
    QFETCH(QString, rev);
    QFETCH(QString, block);
    QFETCH(int, code);
    QFETCH(int, samples);
    std::unique_ptr<TTarvo> t(MakeTarvo(qPrintable(rev)));
    bool loaded = false;
    t->SetOnFileLoad([&](TLogfile&) { loaded = true; });
    std::int32_t address = 0;
    bool eof = false;
    QCOMPARE(int(t->DecodeMemData(block, 0, address, eof)), code);
    QCOMPARE(t->GetFile(0)->Count(), samples);
    QVERIFY(!loaded);
    QVERIFY(!t->Changed());
}

// Fixed form: pressure then temperature, four hex digits each, with anything after eight
// characters ignored; a bad temperature digit keeps the pressure already read. Separated form:
// decimal fields split by ';', the last two taken as pressure and temperature, a lone field as
// temperature, each cut to its low 16 bits, so 65537 gives 1 and -1 gives 65535.
void TestMemory::liveValues_data() {
    QTest::addColumn<QString>("rev");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("temp");
    QTest::newRow("fixed") << "L01 0.9"
                           << "199A8000" << int(seNone) << 6554 << 32768;
    QTest::newRow("fixed with extra") << "L01 1.2"
                                      << "199a8000;junk" << int(seNone) << 6554 << 32768;
    QTest::newRow("fixed not hex") << "L01 1.2"
                                   << "199A80X0" << int(seMeasure) << 6554 << -1;
    // A fixed-form reply that lost characters on the line would read its value from the
    // digits left: nothing is taken from it.
    QTest::newRow("fixed empty") << "L01 1.2"
                                 << "" << int(seLengthError) << -1 << -1;
    QTest::newRow("fixed one short") << "L01 1.2"
                                     << "1234ABC" << int(seLengthError) << -1 << -1;
    QTest::newRow("fixed one short, 0.9") << "L01 0.9"
                                          << "199A800" << int(seLengthError) << -1 << -1;
    QTest::newRow("fixed pressure only") << "L01 1.2"
                                         << "199A" << int(seLengthError) << -1 << -1;
    QTest::newRow("separated") << "L01 0.8"
                               << "6554;32768" << int(seNone) << 6554 << 32768;
    QTest::newRow("separated, last ;") << "L01 0.8"
                                       << "1;2;3" << int(seNone) << 2 << 3;
    QTest::newRow("separated without ;") << "L01 0.8"
                                         << "32768" << int(seNone) << -1 << 32768;
    QTest::newRow("separated low 16 bits") << "L01 0.8"
                                           << "65537;-1" << int(seNone) << 1 << 65535;
    QTest::newRow("separated not a number") << "L01 0.8"
                                            << "65x;1" << int(seMeasure) << -1 << -1;
}

void TestMemory::liveValues() {
    QFETCH(QString, rev);
    QFETCH(QString, reply);
    QFETCH(int, code);
    QFETCH(int, press);
    QFETCH(int, temp);
    std::unique_ptr<TTarvo> t(MakeTarvo(qPrintable(rev)));
    std::uint16_t p = 0xDEAD, q = 0xDEAD;
    QCOMPARE(int(t->DecodeLiveDataRaw(reply, p, q)), code);
    QCOMPARE(int(p), press < 0 ? 0xDEAD : press); // -1: left unwritten
    QCOMPARE(int(q), temp < 0 ? 0xDEAD : temp);
}

// Three slots get distinguishable fields and one sample each. Deleting slot 0 moves slots 1 and 2
// down with all their fields and samples, points the moved logfiles and their zooms at their new
// owners, lowers the loaded count and marks the record changed.
void TestMemory::deleteFile() {
    TTarvo t;
    for (int i = 0; i < 3; ++i) {
        TLogfile& f = *t.GetFile(i);
        f.SetStartTime(100 + i);
        f.SetPressunit(std::uint8_t(i));
        f.SetUserUnitString(QStringLiteral("U%1").arg(i));
        f.SetSensorSerialNo(1000 + i);
        f.AddData(std::uint16_t(i));
        f.SetChanged(false);
    }
    t.SetLoadedFileCount(3);
    t.DeleteFile(0);
    QCOMPARE(t.LoadedFileCount(), 2);
    QVERIFY(t.Changed());
    for (int i = 0; i < 2; ++i) {
        const TLogfile& f = *t.GetFile(i);
        QCOMPARE(f.StartTime(), 101.0 + i);
        QCOMPARE(f.Pressunit(), i + 1);
        QCOMPARE(f.UserUnitString(), QStringLiteral("U%1").arg(i + 1));
        QCOMPARE(f.SensorSerialNo(), 1001 + i);
        QCOMPARE(int(f.GetData(0)), i + 1);
        QCOMPARE(f.Owner(), &t);
        QCOMPARE(f.CurrentZoom().Owner(), &f);
    }
    // Deleting from an empty list does not wrap the count.
    t.SetLoadedFileCount(0);
    t.DeleteFile(0);
    QCOMPARE(t.LoadedFileCount(), 0);
}

// A mean is taken over the raw values, truncated to a whole raw value, then converted. For
// example, 6554, 6556, 6557 average 6555.67, which truncates to 6555 and gives 10/52427 bar, while
// 6554 and 6555 give 6554, which is 0. With pairs, each quantity averages over its own positions.
// No values, or an unknown code, give NaN.
void TestMemory::stats_data() {
    // Expected values worked out by hand from the unit tables: range 0 ... 10 bar in bar, so
    // a pressure is (raw - 6554) * 10 / 52427 bar; temperature in degrees Celsius,
    // raw * 0.00190734 - 40. NaN: no value for that quantity.
    QTest::addColumn<int>("measurands");
    QTest::addColumn<QList<int>>("samples");
    QTest::addColumn<QList<double>>("press"); // min, max, mean
    QTest::addColumn<QList<double>>("temp");
    // NaN expectations are checked with isnan, since the tolerance test below is false for any
    // NaN.
    const double nan = std::nan("");
    const QList<double> none{nan, nan, nan};
    QTest::newRow("pressure only") << 0 << QList<int>{6554, 6556, 6557}
                                   << QList<double>{0.0, 30.0 / 52427, 10.0 / 52427} // mean 6555
                                   << none;
    QTest::newRow("temperature only")
        << 1 << QList<int>{100, 300} << none
        << QList<double>{-39.809266, -39.427798, -39.618532}; // mean 200
    // Five values: three pressures and two temperatures, each averaged over its own count.
    QTest::newRow("pairs, odd count")
        << 2 << QList<int>{10000, 500, 20000, 700, 30000}
        << QList<double>{34460.0 / 52427, 234460.0 / 52427, 134460.0 / 52427}
        << QList<double>{-39.04633, -38.664862, -38.855596};
    QTest::newRow("mean truncated")
        << 0 << QList<int>{6554, 6555} << QList<double>{0.0, 10.0 / 52427, 0.0} << none;
    // 0 and 65535 lie outside the range and are converted without clamping: (0 - 6554) × 10 /
    // 52427 gives -65540/52427, and their mean 32767.5 truncates to 32767.
    QTest::newRow("below and above the range")
        << 0 << QList<int>{0, 65535}
        << QList<double>{-65540.0 / 52427, 589810.0 / 52427, 10.0 / 52427 * (32767 - 6554)} << none;
    QTest::newRow("no samples") << 0 << QList<int>{} << none << none;
    // A single value under code 2 is a pressure with no temperature beside it, so min, max and
    // mean are all (9000 - 6554) × 10 / 52427.
    QTest::newRow("pairs, one value")
        << 2 << QList<int>{9000} << QList<double>{24460.0 / 52427, 24460.0 / 52427, 24460.0 / 52427}
        << none;
    QTest::newRow("unknown measurands") << 3 << QList<int>{1, 2} << none << none;
}

void TestMemory::stats() {
    QFETCH(int, measurands);
    QFETCH(QList<int>, samples);
    QFETCH(QList<double>, press);
    QFETCH(QList<double>, temp);
    TTarvo t;
    TLogfile& f = *t.GetFile(2);
    f.SetMeasurands(std::uint8_t(measurands));
    f.SetPMIN(0);
    f.SetPMAX(10);
    for (int s : samples)
        f.AddData(std::uint16_t(s));
    const TLogStats st = t.GetStats(2);
    const Extended got[6] = {st.PMin, st.PMax, st.PMean, st.TMin, st.TMax, st.TMean};
    const QList<double> want = press + temp;
    for (int i = 0; i < 6; ++i) {
        if (std::isnan(want[i]))
            QVERIFY2(std::isnan(got[i]), qPrintable(QString::number(i)));
        else
            QVERIFY2(std::fabs(double(got[i]) - want[i]) < 1e-9,
                     qPrintable(QStringLiteral("%1: %2 instead of %3")
                                    .arg(i)
                                    .arg(double(got[i]), 0, 'g', 17)
                                    .arg(want[i], 0, 'g', 17)));
    }
}

QTEST_GUILESS_MAIN(TestMemory)
#include "test_memory.moc"
