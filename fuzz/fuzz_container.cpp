// SPDX-License-Identifier: GPL-3.0-or-later
// The .tvl reader on arbitrary bytes: refuses or reads, never crashes, hangs or over-allocates.
#include "logdata/Container.h"
#include "protocol/Tarvo.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    TTarvo t;
    if (ReadFromDevice(t, buffer)) {
        // What was read writes back out.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        WriteToDevice(t, out, 0, true);
    }
    return 0;
}
