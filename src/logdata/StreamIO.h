// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

class QIODevice;

// Little-endian writer of the container's types, buffered. Once a write fails every later
// call does nothing and Ok() stays false.
class TStreamWriter {
public:
    explicit TStreamWriter(QIODevice& Device);
    ~TStreamWriter();
    void U8(std::uint8_t Value);
    void I32(std::int32_t Value);
    void F64(double Value);
    void Ext(long double Value);
    void String(const QString& Text); // int32 length in UTF-16 units, then UTF-16LE
    void Zeros(int Count);
    void Samples(const std::vector<std::uint16_t>& Data);
    bool Flush();
    bool Ok() const { return fOk; }

private:
    void Put(const void* Data, std::size_t Size);
    QIODevice& fDevice;
    QByteArray fBuffer;
    bool fOk = true;
};

// Little-endian reader. Every read checks the data that is left, so damaged lengths are
// refused before anything is allocated for them; once a read fails Ok() stays false.
class TStreamReader {
public:
    explicit TStreamReader(QIODevice& Device) : fDevice(Device) {}
    bool U8(std::uint8_t& Value);
    bool I32(std::int32_t& Value);
    bool U16(std::uint16_t& Value);
    bool F64(double& Value);
    bool Ext(long double& Value);
    bool String(QString& Text);
    bool Skip(qint64 Count);
    bool Samples(std::int32_t Count, std::vector<std::uint16_t>& Data);
    bool Ok() const { return fOk; }
    // Bytes left, or -1 for a sequential device whose end is not known.
    qint64 Remaining() const;

private:
    bool Get(void* Data, qint64 Size);
    bool Fits(qint64 Size) const; // Size bytes may still follow
    QIODevice& fDevice;
    bool fOk = true;
};

// The container's string form on its own.
bool WriteStreamString(QIODevice& Stream, const QString& Text);
bool ReadStreamString(QIODevice& Stream, QString& Text);
