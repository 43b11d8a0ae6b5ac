// SPDX-License-Identifier: GPL-3.0-or-later
// The .tvl container: golden bytes, round trips, version 1, damaged files, failed saves.
#include "logdata/Container.h"
#include "logdata/OutputFile.h"
#include "logdata/StreamIO.h"
#include "protocol/DateTime.h"
#include "protocol/Extended.h"
#include "protocol/Tarvo.h"
#include "support/ScriptedResponder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Builds expected file bytes independently of the writer.
struct Bytes {
    // Helpers append in call order and return *this, so a chain reads in the file's field order.
    QByteArray data;
    Bytes& hex(const char* h) {
        data += QByteArray::fromHex(h);
        return *this;
    }
    Bytes& u8(int v) {
        data += char(v);
        return *this;
    }
    // Little-endian, so i32(123456) appends 40 E2 01 00.
    Bytes& i32(qint32 v) {
        for (int i = 0; i < 4; ++i)
            data += char((quint32(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    // The double's bit pattern is copied out and emitted least significant byte first.
    Bytes& f64(double v) {
        quint64 b;
        std::memcpy(&b, &v, 8);
        for (int i = 0; i < 8; ++i)
            data += char((b >> (8 * i)) & 0xFF);
        return *this;
    }
    // Writes a 32-bit length in UTF-16 units, then each unit low byte first, so "TV" becomes
    // 02000000 5400 5600.
    Bytes& str(const QString& s) {
        i32(qint32(s.size()));
        for (QChar c : s)
            data += char(c.unicode() & 0xFF), data += char(c.unicode() >> 8);
        return *this;
    }
    Bytes& fill(int n, char c = 0) {
        data += QByteArray(n, c);
        return *this;
    }
};

// These are ten-byte extended encodings of the values in their names, written into expected files
// and compared byte for byte.
const char* kExtOne = "0000000000000080FF3F";
const char* kExtTen = "00000000000000A00240";
const char* kExtMinus40 = "00000000000000A004C0";
const char* kExt85 = "00000000000000AA0540";
const char* kExtZero = "00000000000000000000";
const char* kNaNBound = "000000000000F8FF0000"; // unset zoom bound and its two filler bytes

// Serializes into memory. On failure it returns a marker text, so any comparison with real file
// bytes fails instead of meeting an empty buffer.
QByteArray Written(const TTarvo& t, int index, bool all) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!WriteToDevice(t, buffer, index, all)) return QByteArray("write failed");
    return buffer.data();
}

// A QBuffer gives the reader a seekable device of known size, unlike ReadPiped.
bool ReadBytes(TTarvo& t, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadFromDevice(t, buffer);
}

// A pipe as the program meets it on standard input or a FIFO: sequential, size unknown.
class PipeDevice : public QIODevice {
public:
    // Opens itself read-only on construction, so it can be handed straight to the reader.
    explicit PipeDevice(const QByteArray& Data) : fData(Data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // The result is the unread bytes plus whatever QIODevice has already buffered. With
    // isSequential true, this is all a reader can learn about the size.
    qint64 bytesAvailable() const override {
        return fData.size() - fPos + QIODevice::bytesAvailable();
    }

protected:
    // Copies at most what is left and returns 0 once the data is used up, which QIODevice takes as
    // end of input.
    qint64 readData(char* Data, qint64 MaxSize) override {
        const qint64 n = std::min<qint64>(MaxSize, fData.size() - fPos);
        if (n > 0) std::memcpy(Data, fData.constData() + fPos, size_t(n));
        fPos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray fData;
    qint64 fPos = 0;
};

bool ReadPiped(TTarvo& t, const QByteArray& bytes) {
    PipeDevice pipe(bytes);
    return ReadFromDevice(t, pipe);
}

// A version 1 file, byte by byte: two logfiles of 3 and 2 samples.
QByteArray Version1File() {
    // Field order: magic, device id, revision, user unit symbol and seven further strings. Next
    // come ten extended values, the first three being PMIN, PMAX and factor, then serial 4242,
    // nine -1 words, seven settings words, password 1234, 12 filler bytes and the logfile count 2.
    Bytes b;
    b.str("TVL_1.00.00.00").str("TARVO OLD").str("L01 0.5").str("kPa2");
    for (int i = 0; i < 7; ++i)
        b.str("x");
    b.hex(kExtZero).hex(kExtTen).hex(kExtOne);
    for (int i = 0; i < 7; ++i)
        b.hex(kExtOne);
    b.i32(4242);
    for (int i = 0; i < 9; ++i)
        b.i32(-1);
    // Only each word's low byte counts, so 0x105 yields pressure unit 5 and 0x200 yields pressure
    // type 0.
    for (int v : {1, 2, 3, 1, 0x105, 6, 0x200})
        b.i32(v); // damping ... pressure type, low bytes
    b.i32(1234).fill(12, char(0xEE)).u8(2);
    // Each logfile header is 56 bytes: start 8, rate 1, filler 3, length 4, type 1, filler 7, PMIN
    // 10, filler 6, PMAX 10, unit 1, filler 5.
    auto header = [&](double start, int rate, int length, int type, const char* pmax, int unit) {
        b.f64(start).u8(rate).fill(3, char(0xEE)).i32(length).u8(type).fill(7, char(0xEE));
        b.hex(kExtZero).fill(6, char(0xEE)).hex(pmax).u8(unit).fill(5, char(0xEE));
    };
    header(45000.5, 2, 3, 0, kExtTen, 1);
    header(45001.25, 5, 2, 1, "00000000000000AA0540", 0);
    // Samples follow all headers as little-endian 16-bit words, 3 for the first logfile and 2 for
    // the second.
    for (int v : {6554, 32768, 58981, 1, 2})
        b.data += char(v & 0xFF), b.data += char(v >> 8);
    return b.data;
}

// Fills three logfiles that differ in source, measurands, units and sample count. The third holds
// no samples, which damaged_data relies on.
void FillSample(TTarvo& t) {
    t.SetSerial(-123456);
    t.SetDeviceId(QStringLiteral("TARVO LOG"));
    t.SetSoftwareRevText(QStringLiteral("L01 1.05"));
    struct Spec {
        std::uint8_t measurands, unit, type;
        int count;
    };
    const Spec specs[] = {{0, 0, 0, 5}, {2, 32, 2, 8}, {1, 1, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        TLogfile& f = *t.GetFile(i);
        f.SetSource(i == 1 ? fsLiveMeasurement : fsDevice);
        f.SetSensorSerialNo(-7 - i);
        // µ and € go beyond one byte in UTF-16, so the names exercise the full 16-bit string form.
        f.SetName(QString::fromUtf8("Messung \u00B5 \u20AC %1").arg(i));
        f.SetMeasurands(specs[i].measurands);
        f.SetPressunit(specs[i].unit);
        f.SetPresstype(specs[i].type);
        f.SetTempunit(std::uint8_t(i));
        f.SetSamplerate(std::uint8_t(19 + i));
        f.SetUserUnitFactor(1.01325L);
        f.SetUserUnitString(QString::fromLatin1("m\xB3/h"));
        f.SetFileInfo(i, TTarvo::EncodeFileInfo(QStringLiteral("Site"),
                                                QStringLiteral("Well %1").arg(i), true));
        f.SetPMIN(0.1L);
        f.SetPMAX(10);
        f.SetTMIN(-40);
        f.SetTMAX(85);
        for (int k = 0; k < specs[i].count; ++k)
            f.AddData(std::uint16_t(k * 9001));
        // Fractional start times one day apart check that the 8-byte start time round-trips
        // exactly.
        f.SetStartTime(46000.123456789 + i);
        // Only two custom zoom bounds are set here, and the others stay unset.
        f.CustomZoom().SetPressMin(1.5);
        f.CustomZoom().SetTimeMax(2.5);
    }
    // Marks the three slots as loaded; the reader restores this same count.
    t.SetLoadedFileCount(3);
}

// Compares every stored field except the zoom, which roundTrip checks on its own.
void CompareLogfile(const TLogfile& a, const TLogfile& b) {
    QCOMPARE(a.Source(), b.Source());
    QCOMPARE(a.SensorSerialNo(), b.SensorSerialNo());
    QCOMPARE(a.Name(), b.Name());
    for (int i = 0; i < FileInfoCount; ++i)
        QCOMPARE(a.GetFileInfo(i), b.GetFileInfo(i));
    QCOMPARE(a.StartTime(), b.StartTime());
    QCOMPARE(a.Samplerate(), b.Samplerate());
    QCOMPARE(a.Presstype(), b.Presstype());
    QCOMPARE(a.Pressunit(), b.Pressunit());
    QCOMPARE(a.Tempunit(), b.Tempunit());
    QCOMPARE(a.Measurands(), b.Measurands());
    QCOMPARE(a.UserUnitFactor(), b.UserUnitFactor());
    QCOMPARE(a.UserUnitString(), b.UserUnitString());
    QCOMPARE(a.StoredPMIN(), b.StoredPMIN());
    QCOMPARE(a.StoredPMAX(), b.StoredPMAX());
    QCOMPARE(a.TMIN(), b.TMIN());
    QCOMPARE(a.TMAX(), b.TMAX());
    QCOMPARE(a.Data(), b.Data());
}

// Limits the size of files this process may write, for the scope of a test.
class FileSizeLimit {
public:
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process. The previous limit and handler are kept for the destructor.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &fOld);
        fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = fOld;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &fOld);
        std::signal(SIGXFSZ, fOldHandler);
    }

private:
    rlimit fOld;
    void (*fOldHandler)(int);
};

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with __SANITIZE_ADDRESS__, and Clang through __has_feature.
#define TARVO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVO_TEST_ASAN 1
#endif
#endif

// Limits the address space to what the process uses now plus Bytes, for the scope of a
// test, so that an allocation sized from a damaged header fails instead of taking the
// machine's memory. AddressSanitizer reserves terabytes for itself: there, no limit.
class MemoryLimit {
public:
    // The first field of /proc/self/statm is the process's current size in pages. Multiplied by
    // the page size and raised by Bytes, it becomes the soft address-space limit. If the file
    // cannot be opened, no limit is set.
    explicit MemoryLimit(qint64 Bytes) {
        getrlimit(RLIMIT_AS, &fOld);
#ifndef TARVO_TEST_ASAN
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) return;
        const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
        rlimit r = fOld;
        r.rlim_cur = rlim_t(pages * sysconf(_SC_PAGESIZE) + Bytes);
        setrlimit(RLIMIT_AS, &r);
#else
        Q_UNUSED(Bytes);
#endif
    }
    // Restores the saved limit, which is harmless when none was set.
    ~MemoryLimit() {
        setrlimit(RLIMIT_AS, &fOld);
    }

private:
    rlimit fOld;
};
} // namespace

class TestContainer : public QObject {
    Q_OBJECT
private slots:
    void extendedForm_data();
    void extendedForm();
    void extendedSpecialValues();
    void strings();
    void emptyLogfileGolden();
    void roundTrip();
    void singleSlotAndEmptySaves();
    void anyOtherMagicIsVersion2();
    void version1();
    void truncatedAnywhere();
    void pipe();
    void damaged_data();
    void damaged();
    void saveCannotOpen();
    void saveFailsMidway();
    void inPlaceOutputGetsOnlyItsBytes();
};

void TestContainer::extendedForm_data() {
    QTest::addColumn<double>("unused");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("which");
    // Each row gives the expected bytes and an index into the value list in extendedForm.
    QTest::newRow("1.0") << 0.0 << QByteArray::fromHex(kExtOne) << 0;
    QTest::newRow("-1.0") << 0.0 << QByteArray::fromHex("0000000000000080FFBF") << 1;
    QTest::newRow("10.0") << 0.0 << QByteArray::fromHex(kExtTen) << 2;
    QTest::newRow("0.1") << 0.0 << QByteArray::fromHex("CDCCCCCCCCCCCCCCFB3F") << 3;
    QTest::newRow("1.01325") << 0.0 << QByteArray::fromHex("931804560E2DB281FF3F") << 4;
    QTest::newRow("0") << 0.0 << QByteArray::fromHex(kExtZero) << 5;
    QTest::newRow("-40") << 0.0 << QByteArray::fromHex(kExtMinus40) << 6;
}

void TestContainer::extendedForm() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, which);
    const long double values[] = {1.0L, -1.0L, 10.0L, 0.1L, 1.01325L, 0.0L, -40.0L};
    const long double v = values[which];
    std::uint8_t out[ExtendedSize];
    // Checks both directions: the encoding must match the bytes exactly, and decoding those bytes
    // must give the value back exactly.
    EncodeExtended(v, out);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), ExtendedSize).toHex(), bytes.toHex());
    QCOMPARE(DecodeExtended(reinterpret_cast<const std::uint8_t*>(bytes.constData())), v);
}

void TestContainer::extendedSpecialValues() {
    // Infinities, the smallest denormal, the largest value, a negative smallest normal, widened
    // double and float values and negative zero must all survive the round trip exactly, sign bit
    // included.
    const long double values[] = {std::numeric_limits<long double>::infinity(),
                                  -std::numeric_limits<long double>::infinity(),
                                  std::numeric_limits<long double>::denorm_min(),
                                  std::numeric_limits<long double>::max(),
                                  -std::numeric_limits<long double>::min(),
                                  static_cast<long double>(0.1), // a double widened
                                  static_cast<long double>(14.503775f),
                                  -0.0L};
    for (long double v : values) {
        std::uint8_t out[ExtendedSize];
        EncodeExtended(v, out);
        const long double back = DecodeExtended(out);
        QCOMPARE(back, v);
        QCOMPARE(std::signbit(back), std::signbit(v));
    }
    // NaN never compares equal, so it only has to stay NaN.
    std::uint8_t out[ExtendedSize];
    EncodeExtended(std::numeric_limits<long double>::quiet_NaN(), out);
    QVERIFY(std::isnan(DecodeExtended(out)));
}

void TestContainer::strings() {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QVERIFY(WriteStreamString(buffer, QStringLiteral("TVL_2.00.00.00")));
    QVERIFY(WriteStreamString(buffer, QString()));
    QVERIFY(WriteStreamString(buffer, QString::fromUtf8("\u00B0\u20AC")));
    // The empty string is four zero bytes, and "°€" is 02000000 followed by B000 AC20.
    QCOMPARE(buffer.data(),
             Bytes().str("TVL_2.00.00.00").hex("00000000").hex("02000000B000AC20").data);
    // Fourteen characters give the length byte 0e, and 'T' and 'V' follow as 5400 and 5600.
    QCOMPARE(buffer.data().left(8).toHex(), QByteArray("0e00000054005600"));
    buffer.seek(0);
    QString s;
    QVERIFY(ReadStreamString(buffer, s));
    QCOMPARE(s, QStringLiteral("TVL_2.00.00.00"));
    QVERIFY(ReadStreamString(buffer, s));
    QCOMPARE(s, QString());
    QVERIFY(ReadStreamString(buffer, s));
    QCOMPARE(s, QString::fromUtf8("\u00B0\u20AC"));
    // A read past the last string fails rather than returning an empty one.
    QVERIFY(!ReadStreamString(buffer, s)); // at the end
}

void TestContainer::emptyLogfileGolden() {
    TTarvo t;
    t.SetSerial(123456);
    t.SetDeviceId(QStringLiteral("TARVO"));
    TLogfile& f = *t.GetFile(0);
    f.SetSensorSerialNo(77);
    f.SetSamplerate(2);
    f.SetUserUnitFactor(1.0L);
    f.SetPMAX(10);
    t.SetLoadedFileCount(1);

    Bytes b;
    // Header: magic, serial, device id, empty revision text, and the one-byte logfile count 1.
    b.str("TVL_2.00.00.00").i32(123456).str("TARVO").str("").u8(1);
    // Per logfile, first come the source byte, sensor serial 77, the name, and five file info
    // entries at their default.
    b.u8(0).i32(77).str("");
    for (int i = 0; i < 5; ++i)
        b.str("0;Name;Value");
    b.fill(8); // StartTime 0 is eight zero bytes
    // Sample rate 2, followed by four one-byte fields left at zero.
    b.u8(2).u8(0).u8(0).u8(0).u8(0);
    // Factor 1.0 and an empty symbol, then PMIN, PMAX and the temperature range. TMIN and TMAX
    // were never set here, so -40 and 85 are the defaults that get written.
    b.hex(kExtOne).str("").hex(kExtZero).hex(kExtTen).hex(kExtMinus40).hex(kExt85);
    // Six unset zoom bounds, each followed by its two filler bytes.
    for (int i = 0; i < 6; ++i)
        b.hex(kNaNBound);
    b.fill(40);
    for (int i = 0; i < 5; ++i)
        b.hex("010000002000"); // reserved: one space each
    // The sample count, zero here, ends the logfile.
    b.i32(0);
    QCOMPARE(Written(t, 0, true).toHex(' '), b.data.toHex(' '));
    // With one loaded logfile, writing slot 0 alone gives the same bytes as writing them all.
    QCOMPARE(Written(t, 0, false), b.data);
}

void TestContainer::roundTrip() {
    QTemporaryDir dir;
    const QString name = dir.filePath("all.tvl");
    TTarvo t;
    FillSample(t);
    QVERIFY(t.Changed());
    // A successful save clears the changed flags.
    QCOMPARE(SaveToFile(t, 0, true, name), frOk);
    QVERIFY(!t.Changed());

    TTarvo r;
    // Samples and a count left in the reading object must not survive the read.
    r.GetFile(5)->AddData(1); // leftovers are cleared by the read
    r.SetLoadedFileCount(6);
    QCOMPARE(ReadFromFile(r, name), frOk);
    QCOMPARE(r.LoadedFileCount(), 3);
    QCOMPARE(r.Serial(), -123456);
    QCOMPARE(r.DeviceId(), QStringLiteral("TARVO LOG"));
    QCOMPARE(r.SoftwareRev(), QStringLiteral("L01 1.05"));
    QCOMPARE(r.MainVersion(), 0); // the revision text alone is stored
    QCOMPARE(r.GetFile(5)->Count(), 0);
    QVERIFY(!r.Changed());
    for (int i = 0; i < 3; ++i) {
        const TLogfile& a = *t.GetFile(i);
        const TLogfile& b = *r.GetFile(i);
        CompareLogfile(a, b);
        if (QTest::currentTestFailed()) return;
        QVERIFY(!b.CustomZoom().IsAssigned()); // saved, but not taken over
        // The current zoom is rebuilt from the data: time runs to the end, pressure is set unless
        // measurands is 1, and temperature unless it is 0. Measurands 2 therefore sets both.
        QCOMPARE(b.CurrentZoom().TimeMax(), b.EndTime());
        QCOMPARE(b.CurrentZoom().PressAssigned(), b.Measurands() != 1);
        QCOMPARE(b.CurrentZoom().TempAssigned(), b.Measurands() != 0);
        QVERIFY(!b.Changed());
    }
    // The same content written again gives the same bytes; the custom zoom, which reading
    // does not take over, is copied over first.
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    for (int i = 0; i < 3; ++i)
        r.GetFile(i)->CustomZoom().AssignBounds(t.GetFile(i)->CustomZoom());
    // With the custom zoom copied back, the second write must equal the file byte for byte.
    QCOMPARE(Written(r, 0, true).toHex(' '), original.toHex(' '));
}

void TestContainer::singleSlotAndEmptySaves() {
    QTemporaryDir dir;
    TTarvo t;
    FillSample(t);
    const QString one = dir.filePath("one.tvl");
    // Slot 1 is written alone as a one-logfile file, which reads back into slot 0.
    QCOMPARE(SaveToFile(t, 1, false, one), frOk);
    QVERIFY(!t.GetFile(1)->Changed());
    QVERIFY(t.GetFile(0)->Changed()); // only the saved slot is marked saved
    TTarvo r;
    QCOMPARE(ReadFromFile(r, one), frOk);
    QCOMPARE(r.LoadedFileCount(), 1);
    CompareLogfile(*t.GetFile(1), *r.GetFile(0));

    // The live logfile saves as a one-logfile file of its own.
    t.LiveData().SetMeasurands(2);
    t.LiveData().AddData(100);
    t.LiveData().AddData(200);
    // LiveFileIndex selects the live logfile rather than a loaded slot.
    QCOMPARE(SaveToFile(t, LiveFileIndex, false, one), frOk);
    QVERIFY(!t.LiveData().Changed());
    QCOMPARE(ReadFromFile(r, one), frOk);
    QCOMPARE(r.GetFile(0)->Data(), t.LiveData().Data());

    TTarvo empty;
    empty.SetDeviceId(QStringLiteral("X"));
    // An instrument without logfiles writes only the header: magic, serial 0, id, an empty
    // revision and count 0.
    const QByteArray header = Bytes().str("TVL_2.00.00.00").i32(0).str("X").str("").u8(0).data;
    QCOMPARE(Written(empty, 0, true), header);
    QVERIFY(ReadBytes(r, header));
    QCOMPARE(r.LoadedFileCount(), 0);
}

void TestContainer::anyOtherMagicIsVersion2() {
    TTarvo t;
    FillSample(t);
    QByteArray bytes = Written(t, 0, true);
    // Offset 4 skips the length prefix, and 28 bytes are the 14 UTF-16 units of the magic. The
    // length therefore stays 14 and only the text changes.
    bytes.replace(4, 28, Bytes().str("XYZ_9.99.99.99").data.mid(4)); // same length, other text
    TTarvo r;
    // Any magic other than the version 1 text is read as version 2.
    QVERIFY(ReadBytes(r, bytes));
    QCOMPARE(r.LoadedFileCount(), 3);
}

void TestContainer::version1() {
    QTemporaryDir dir;
    const QString name = dir.filePath("v1.tvl");
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Version1File());
    file.close();

    TTarvo t;
    QCOMPARE(ReadFromFile(t, name), frOk);
    QCOMPARE(t.DeviceId(), QStringLiteral("TARVO OLD"));
    QCOMPARE(t.SoftwareRev(), QStringLiteral("L01 0.5"));
    QCOMPARE(t.UserUnitString(), QStringLiteral("kPa2"));
    QCOMPARE(t.StoredPMIN(), 0.0L);
    QCOMPARE(t.StoredPMAX(), 10.0L);
    QCOMPARE(t.UserUnitFactor(), 1.0L);
    QCOMPARE(t.Serial(), 4242);
    QCOMPARE(t.Damping(), 1);
    QCOMPARE(t.Samplerate(), 2);
    QCOMPARE(t.Decimalplace(), 3);
    QCOMPARE(t.Tempunit(), 1);
    QCOMPARE(t.Pressunit(), 5);
    QCOMPARE(t.Sleeptimer(), 6);
    QCOMPARE(t.Presstype(), 0);
    QCOMPARE(t.Password(), 1234);
    QCOMPARE(t.LoadedFileCount(), 2);
    // ValueCount is the sum of the sample counts, 3 + 2.
    QCOMPARE(t.ValueCount(), 5);
    QVERIFY(t.Changed()); // entries and samples were written

    const TLogfile& a = *t.GetFile(0);
    QCOMPARE(a.StartTime(), 45000.5);
    QCOMPARE(a.Samplerate(), 2);
    QCOMPARE(a.Count(), 3);
    QCOMPARE(a.Presstype(), 0);
    QCOMPARE(a.StoredPMAX(), 10.0L);
    QCOMPARE(a.Pressunit(), 1);
    QCOMPARE(a.Tempunit(), 2);
    QCOMPARE(a.Measurands(), 0);
    QCOMPARE(a.GetFileInfo(4), QStringLiteral("0;Name;Value"));
    QCOMPARE(a.Data(), (std::vector<std::uint16_t>{6554, 32768, 58981}));
    QCOMPARE(a.UserUnitString(), QStringLiteral("kPa2"));
    QCOMPARE(a.CurrentZoom().PressMax(), 10000.0); // in the logfile's own unit (mbar)
    QCOMPARE(a.CurrentZoom().TimeMax(), IncMilliSecond(45000.5, 750));
    const TLogfile& b = *t.GetFile(1);
    QCOMPARE(b.StartTime(), 45001.25);
    QCOMPARE(b.Presstype(), 1);
    QCOMPARE(b.StoredPMAX(), 85.0L);
    QCOMPARE(b.Data(), (std::vector<std::uint16_t>{1, 2}));
    QVERIFY(b.Changed());
}

void TestContainer::truncatedAnywhere() {
    TTarvo t;
    FillSample(t);
    for (const QByteArray& full : {Written(t, 0, true), Version1File()}) {
        // Every proper prefix, from zero bytes to one short of the whole, must be refused, both
        // from a buffer and from a pipe.
        for (int n = 0; n < full.size(); ++n) {
            TTarvo r, p;
            if (ReadBytes(r, full.left(n)) || ReadPiped(p, full.left(n)))
                QFAIL(
                    qPrintable(QStringLiteral("accepted %1 of %2 bytes").arg(n).arg(full.size())));
        }
        TTarvo r;
        // The whole file must still be accepted, so the refusals above depend on length alone.
        QVERIFY(ReadBytes(r, full));
    }
}

void TestContainer::pipe() {
    // Both versions read from a pipe as from a file.
    TTarvo t;
    FillSample(t);
    for (const QByteArray& bytes : {Written(t, 0, true), Version1File()}) {
        TTarvo fromBuffer, fromPipe;
        QVERIFY(ReadBytes(fromBuffer, bytes));
        QVERIFY(ReadPiped(fromPipe, bytes));
        // Reading from a pipe must produce the same counts and logfiles as reading the same bytes
        // from a buffer.
        QCOMPARE(fromPipe.LoadedFileCount(), fromBuffer.LoadedFileCount());
        QCOMPARE(fromPipe.ValueCount(), fromBuffer.ValueCount());
        for (int i = 0; i < fromBuffer.LoadedFileCount(); ++i) {
            CompareLogfile(*fromPipe.GetFile(i), *fromBuffer.GetFile(i));
            QCOMPARE(fromPipe.GetFile(i)->CurrentZoom().TimeMax(),
                     fromBuffer.GetFile(i)->CurrentZoom().TimeMax());
            if (QTest::currentTestFailed()) return;
        }
    }
    // Samples beyond one read chunk, and a long name, arrive whole.
    TLogfile& big = *t.GetFile(0);
    // 100000 samples and a 20000-byte name exceed one read chunk, so the piped reader has to keep
    // reading until all the data has arrived.
    for (int k = 0; k < 100000; ++k)
        big.AddData(std::uint16_t(k * 7));
    big.SetName(QString(10000, QLatin1Char('n')));
    TTarvo r;
    QVERIFY(ReadPiped(r, Written(t, 0, true)));
    CompareLogfile(*r.GetFile(0), big);
}

void TestContainer::damaged_data() {
    QTest::addColumn<QByteArray>("bytes");
    TTarvo t;
    FillSample(t);
    const QByteArray good = Written(t, 0, true);
    // The one-byte logfile count follows magic (4+28), serial (4), device id "TARVO LOG" (4+18)
    // and revision "L01 1.05" (4+16), which puts it at offset 78.
    const int countAt = 4 + 28 + 4 + 4 + 18 + 4 + 16;
    QCOMPARE(good[countAt], char(3));
    auto patched = [&](int at, const QByteArray& with) {
        return QByteArray(good).replace(at, with.size(), with);
    };
    QTest::newRow("17 logfiles") << patched(countAt, QByteArray(1, char(17)));
    QTest::newRow("255 logfiles") << patched(countAt, QByteArray(1, char(255)));
    // Offset 36 is the device id's length prefix, right after magic and serial.
    QTest::newRow("negative string length") << patched(36, Bytes().i32(-1).data);
    QTest::newRow("huge string length") << patched(36, Bytes().i32(0x7FFFFFFF).data);
    const int samplesAt =
        good.size() - 2 * 0 - 4; // last logfile has no samples: its count ends the file
    QTest::newRow("negative sample count") << patched(samplesAt, Bytes().i32(-5).data);
    QTest::newRow("huge sample count") << patched(samplesAt, Bytes().i32(0x7FFFFFFF).data);
    // A count of 1 with no sample bytes after it runs past the end of the file.
    QTest::newRow("sample count one too many") << patched(samplesAt, Bytes().i32(1).data);
    QByteArray v1 = Version1File();
    // Counting back from the end: 10 sample bytes, two 56-byte headers and the count byte itself.
    const int v1CountAt = v1.size() - 10 - 2 * 56 - 1;
    QCOMPARE(v1[v1CountAt], char(2));
    QTest::newRow("v1 17 logfiles")
        << QByteArray(v1).replace(v1CountAt, 1, QByteArray(1, char(17)));
    // Offset 12 into a header skips start time (8), rate (1) and filler (3) to reach the length
    // field.
    QTest::newRow("v1 negative length")
        << QByteArray(v1).replace(v1CountAt + 1 + 12, 4, Bytes().i32(-1).data);
    QTest::newRow("v1 length beyond the file")
        << QByteArray(v1).replace(v1CountAt + 1 + 12, 4, Bytes().i32(1 << 30).data);
    // Together more values than ValueCount can hold.
    QTest::newRow("v1 lengths overflow the value count")
        << QByteArray(v1)
               .replace(v1CountAt + 1 + 12, 4, Bytes().i32(0x7FFFFFFF).data)
               .replace(v1CountAt + 1 + 56 + 12, 4, Bytes().i32(0x7FFFFFFF).data);
    // A start time outside the years 1 to 9999 is no date.
    const QByteArray start = Bytes().f64(46000.123456789).data;
    // The first match of the start time lies in the first logfile, after the count.
    const int startAt = int(good.indexOf(start));
    QVERIFY(startAt > countAt);
    for (double bad : {1e300, -3e22, 2958466.0, -693594.0, std::nan("")})
        QTest::newRow(qPrintable(QStringLiteral("start time %1").arg(bad)))
            << patched(startAt, Bytes().f64(bad).data);
    QTest::newRow("v1 start time 1e300")
        << QByteArray(v1).replace(v1CountAt + 1, 8, Bytes().f64(1e300).data);
    QTest::newRow("v1 start time -inf") << QByteArray(v1).replace(
        v1CountAt + 1 + 56, 8, Bytes().f64(-std::numeric_limits<double>::infinity()).data);
    QTest::newRow("empty file") << QByteArray();
}

void TestContainer::damaged() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString name = dir.filePath("damaged.tvl");
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    TTarvo t;
    t.SetSerial(555);
    t.SetDeviceId(QStringLiteral("before"));
    t.GetFile(0)->AddData(1);
    t.SetLoadedFileCount(1);
    ScriptedResponder answers; // the reader shows nothing: the caller gets the message
    QString error;
    QCOMPARE(ReadFromFile(t, name, &error), frIoError);
    // The refusal comes back only as this text, naming the file, for the caller to show.
    QCOMPARE(error, QStringLiteral("Error reading file ") + name);
    // A refused file leaves no logfiles and the instrument fields as they were.
    QCOMPARE(t.LoadedFileCount(), 0);
    QCOMPARE(t.GetFile(0)->Count(), 0);
    QVERIFY(!t.Changed());
    QCOMPARE(t.Serial(), 555);
    QCOMPARE(t.DeviceId(), QStringLiteral("before"));

    // From a pipe, where no size tells a damaged length: refused all the same, and nothing
    // is allocated beyond the data that arrived.
    MemoryLimit limit(512 * 1024 * 1024);
    TTarvo p;
    QVERIFY(!ReadPiped(p, bytes));
}

void TestContainer::saveCannotOpen() {
    QTemporaryDir dir;
    // A plain file used as a directory in the path below makes that path impossible to open.
    QFile blocker(dir.filePath("notadir"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TTarvo t;
    FillSample(t);
    QString reason;
    ScriptedResponder answers; // the caller reports this one: no message here
    QCOMPARE(SaveToFile(t, 0, true, dir.filePath("notadir/x.tvl"), &reason), frOpenError);
    QVERIFY(!reason.isEmpty());
    // A save that never opened its file keeps the changed flags.
    QVERIFY(t.Changed());
    QCOMPARE(ReadFromFile(t, dir.filePath("missing.tvl"), &reason), frOpenError);
}

void TestContainer::saveFailsMidway() {
    QTemporaryDir dir;
    const QString name = dir.filePath("keep.tvl");
    {
        QFile old(name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("OLD CONTENT");
    }
    TTarvo t;
    FillSample(t);
    // 50000 more samples add 100000 bytes, well beyond the 16 KiB limit.
    for (int k = 0; k < 50000; ++k)
        t.GetFile(0)->AddData(std::uint16_t(k));
    ScriptedResponder answers; // the writer shows nothing: the caller gets the message
    QString error;
    {
        FileSizeLimit limit(16 * 1024); // the disk "fills up" in the middle of the samples
        QCOMPARE(SaveToFile(t, 0, true, name, &error), frIoError);
    }
    // The file's name, then the system's reason on a line of its own.
    const QStringList lines = error.split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("Error writing file ") + name);
    QCOMPARE(lines.size(), 2);
    QVERIFY(!lines.last().isEmpty() && lines.last() != QLatin1String("Unknown error"));
    QFile old(name);
    QVERIFY(old.open(QIODevice::ReadOnly));
    // A failed save leaves the earlier file intact.
    QCOMPARE(old.readAll(), QByteArray("OLD CONTENT"));
    // Only the original file remains in the directory after the failed save.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.tvl"}); // no leftovers
    QVERIFY(t.Changed());
    for (int i = 0; i < 3; ++i)
        QVERIFY(t.GetFile(i)->Changed());
    // With room again, the same save goes through.
    QCOMPARE(SaveToFile(t, 0, true, name), frOk);
    QVERIFY(!t.Changed());
}

// A FIFO is written in place: asking why a write fell short must put nothing into the stream
// its reader takes.
void TestContainer::inPlaceOutputGetsOnlyItsBytes() {
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("fifo"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // The read end is opened non-blocking first, so it does not wait for a writer, and the write
    // open inside Open then finds a reader.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    TOutputFile out(dir.filePath("fifo"));
    QVERIFY(out.InPlace());
    QVERIFY(out.Open());
    QCOMPARE(out.Device().write("abc", 3), qint64(3));
    // ErrorString is queried mid-stream, after only three bytes have gone out.
    QCOMPARE(out.ErrorString(), QStringLiteral("the output was not written completely"));
    out.Cancel();
    char got[16] = {};
    // Up to 16 bytes are read, so any extra output from the ErrorString query would show in the
    // comparison.
    const auto n = ::read(reader, got, sizeof got);
    ::close(reader);
    QCOMPARE(QByteArray(got, int(n)), QByteArray("abc"));
}

QTEST_GUILESS_MAIN(TestContainer)
#include "test_container.moc"
