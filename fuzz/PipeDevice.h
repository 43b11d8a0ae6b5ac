// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <algorithm>

// A read-only device that behaves like a file opened on a pipe or FIFO: sequential, no size
// known in advance, and a read blocks until it has what was asked for or the writer is gone.
class TPipeDevice : public QIODevice {
public:
    explicit TPipeDevice(QByteArray Data) : fData(std::move(Data)) {}
    bool isSequential() const override { return true; }
    qint64 size() const override { return 0; }
    qint64 bytesAvailable() const override {
        return QIODevice::bytesAvailable() + (fData.size() - fPos > 0 ? 1 : 0);
    }
    bool waitForReadyRead(int) override { return fPos < fData.size(); }

protected:
    qint64 readData(char* Data, qint64 MaxSize) override {
        if (fPos >= fData.size()) return -1; // the writer has closed its end
        const qint64 n = std::min(MaxSize, qint64(fData.size() - fPos));
        std::copy_n(fData.constData() + fPos, n, Data);
        fPos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray fData;
    qsizetype fPos = 0;
};
