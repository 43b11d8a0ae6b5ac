// SPDX-License-Identifier: GPL-3.0-or-later
#include "logdata/StreamIO.h"

#include "protocol/Extended.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {
// Put flushes once the writer's buffer reaches 64 KiB.
constexpr int kBufferSize = 1 << 16;
// Upper bound for a string on a device whose size is unknown (pipes): far above any real
// field, far below what would hurt.
constexpr qint64 kMaxUnboundedString = 1 << 20;
// 32768 samples, 64 KiB, per chunk, for both the writer and the reader of an unknown end.
constexpr qint64 kChunkSamples = 1 << 15;
// 4096 UTF-16 units per string read, an 8 KiB buffer on the stack.
constexpr std::int32_t kStringChunk = 1 << 12;
} // namespace

// ---- writer ----

TStreamWriter::TStreamWriter(QIODevice& Device) : fDevice(Device) {
    // Reserved up front; a single Put may still take the buffer past this size before it is
    // flushed.
    fBuffer.reserve(kBufferSize);
}

TStreamWriter::~TStreamWriter() {
    // The result is lost here, so a caller that needs to know of a failure calls Flush itself, as
    // WriteStreamString does.
    Flush();
}

void TStreamWriter::Put(const void* Data, std::size_t Size) {
    // After a failure, data is dropped, not buffered.
    if (!fOk) return;
    fBuffer.append(static_cast<const char*>(Data), qsizetype(Size));
    if (fBuffer.size() >= kBufferSize) Flush();
}

bool TStreamWriter::Flush() {
    if (fOk && !fBuffer.isEmpty()) {
        // A short write counts as a failure; the buffer is emptied either way.
        fOk = fDevice.write(fBuffer) == fBuffer.size();
        fBuffer.clear();
    }
    return fOk;
}

void TStreamWriter::U8(std::uint8_t Value) {
    Put(&Value, 1);
}

void TStreamWriter::I32(std::int32_t Value) {
    std::uint8_t b[4];
    // Little-endian whatever the host's byte order.
    qToLittleEndian<std::int32_t>(Value, b);
    Put(b, 4);
}

void TStreamWriter::F64(double Value) {
    std::uint64_t bits;
    // The bits of the double are copied as they are, with no numeric conversion.
    std::memcpy(&bits, &Value, 8);
    std::uint8_t b[8];
    qToLittleEndian<std::uint64_t>(bits, b);
    Put(b, 8);
}

void TStreamWriter::Ext(long double Value) {
    std::uint8_t b[ExtendedSize];
    // ExtendedSize bytes as EncodeExtended lays them out.
    EncodeExtended(Value, b);
    Put(b, ExtendedSize);
}

void TStreamWriter::String(const QString& Text) {
    // The length counts UTF-16 units: "°C" writes 2, then 4 bytes.
    I32(std::int32_t(Text.size()));
    for (QChar c : Text) {
        std::uint8_t b[2];
        qToLittleEndian<std::uint16_t>(c.unicode(), b);
        Put(b, 2);
    }
}

void TStreamWriter::Zeros(int Count) {
    static const char zeros[64] = {};
    while (Count > 0) {
        // Pieces of at most 64 from the static block; a Count of 0 or less writes nothing.
        const int n = std::min(Count, 64);
        Put(zeros, std::size_t(n));
        Count -= n;
    }
}

void TStreamWriter::Samples(const std::vector<std::uint16_t>& Data) {
    // The buffered bytes must precede the samples, which go to the device directly, bypassing the
    // buffer.
    if (!Flush()) return;
    // Convert in chunks straight into a block of little-endian bytes and write it whole.
    QByteArray chunk(qsizetype(kChunkSamples * 2), Qt::Uninitialized);
    std::size_t done = 0;
    while (fOk && done < Data.size()) {
        const std::size_t n = std::min<std::size_t>(kChunkSamples, Data.size() - done);
        qToLittleEndian<std::uint16_t>(Data.data() + done, qsizetype(n), chunk.data());
        // A short write ends the loop and makes every later call do nothing.
        fOk = fDevice.write(chunk.constData(), qint64(n * 2)) == qint64(n * 2);
        done += n;
    }
}

// ---- reader ----

qint64 TStreamReader::Remaining() const {
    if (fDevice.isSequential()) return -1;
    return fDevice.size() - fDevice.pos();
}

bool TStreamReader::Fits(qint64 Size) const {
    const qint64 left = Remaining();
    // With an unknown end any size passes here; the read itself finds out.
    return left < 0 || Size <= left;
}

bool TStreamReader::Get(void* Data, qint64 Size) {
    if (!fOk) return false;
    // A short read fails, and the failure sticks.
    fOk = fDevice.read(static_cast<char*>(Data), Size) == Size;
    return fOk;
}

bool TStreamReader::U8(std::uint8_t& Value) {
    return Get(&Value, 1);
}

bool TStreamReader::I32(std::int32_t& Value) {
    std::uint8_t b[4];
    if (!Get(b, 4)) return false;
    Value = qFromLittleEndian<std::int32_t>(b);
    return true;
}

bool TStreamReader::U16(std::uint16_t& Value) {
    std::uint8_t b[2];
    if (!Get(b, 2)) return false;
    Value = qFromLittleEndian<std::uint16_t>(b);
    return true;
}

bool TStreamReader::F64(double& Value) {
    std::uint8_t b[8];
    if (!Get(b, 8)) return false;
    const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(b);
    std::memcpy(&Value, &bits, 8);
    return true;
}

bool TStreamReader::Ext(long double& Value) {
    std::uint8_t b[ExtendedSize];
    if (!Get(b, ExtendedSize)) return false;
    Value = DecodeExtended(b);
    return true;
}

bool TStreamReader::String(QString& Text) {
    std::int32_t n;
    if (!I32(n)) return false;
    // Refused: a negative length, one beyond the known end, or on a pipe more than 1048576 units;
    // fOk is cleared so later reads fail as well.
    if (n < 0 || !Fits(qint64(n) * 2) || (Remaining() < 0 && n > kMaxUnboundedString))
        return fOk = false;
    // Chunk by chunk: on a pipe the text grows with the data that arrives, not with the
    // length it claims.
    QString text;
    // Reserved only when the end is known, since Fits has already checked the claimed length
    // against it.
    if (Remaining() >= 0) text.reserve(n);
    std::uint8_t bytes[2 * kStringChunk];
    for (std::int32_t done = 0; done < n;) {
        const std::int32_t m = std::min(n - done, kStringChunk);
        // On failure Text is left untouched.
        if (!Get(bytes, 2 * qint64(m))) return false;
        for (std::int32_t i = 0; i < m; ++i)
            text += QChar(qFromLittleEndian<std::uint16_t>(bytes + 2 * i));
        done += m;
    }
    Text = text;
    return true;
}

bool TStreamReader::Skip(qint64 Count) {
    if (!fOk) return false;
    // Beyond a known end the skip is refused before any seek.
    if (!Fits(Count)) return fOk = false;
    if (!fDevice.isSequential()) {
        fOk = fDevice.seek(fDevice.pos() + Count);
        return fOk;
    }
    // On a sequential device skip reads and discards; a shorter count is a failure.
    fOk = fDevice.skip(Count) == Count;
    return fOk;
}

bool TStreamReader::Samples(std::int32_t Count, std::vector<std::uint16_t>& Data) {
    if (!fOk) return false;
    // A Count of 0 returns an empty Data and true.
    if (Count < 0 || !Fits(qint64(Count) * 2)) return fOk = false;
    Data.clear();
    if (Remaining() >= 0) {
        // The size is known to fit: read straight into the final array.
        Data.resize(std::size_t(Count));
        if (!Get(Data.data(), qint64(Count) * 2)) {
            Data.clear();
            return false;
        }
        // Raw bytes are read first; only a big-endian host swaps them in place.
        if (QSysInfo::ByteOrder != QSysInfo::LittleEndian)
            qFromLittleEndian<std::uint16_t>(Data.data(), Count, Data.data());
        return true;
    }
    // Unknown end: grow chunk by chunk, so a damaged count costs no more than the data.
    std::vector<std::uint16_t> chunk(std::size_t(std::min<qint64>(Count, kChunkSamples)));
    qint64 left = Count;
    while (left > 0) {
        const qint64 n = std::min<qint64>(left, kChunkSamples);
        if (!Get(chunk.data(), n * 2)) {
            Data.clear();
            return false;
        }
        for (qint64 i = 0; i < n; ++i)
            Data.push_back(qFromLittleEndian<std::uint16_t>(&chunk[std::size_t(i)]));
        left -= n;
    }
    return true;
}

bool WriteStreamString(QIODevice& Stream, const QString& Text) {
    TStreamWriter w(Stream);
    w.String(Text);
    // Flush reports whether any write of the length or the text failed.
    return w.Flush();
}

bool ReadStreamString(QIODevice& Stream, QString& Text) {
    TStreamReader r(Stream);
    // A fresh reader, so an earlier failure elsewhere does not carry over; a failure here shows
    // only in the result.
    return r.String(Text);
}
