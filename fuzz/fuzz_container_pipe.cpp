// SPDX-License-Identifier: GPL-3.0-or-later
// The .tvl reader on arbitrary bytes that arrive through a pipe: no size is known in advance,
// so nothing may be allocated beyond what has arrived. What was read writes back out, and
// reading that output again gives the same bytes once more.
#include "PipeDevice.h"
#include "logdata/Container.h"
#include "protocol/Tarvo.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace {
QByteArray Written(const TTarvo& t) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!WriteToDevice(t, out, 0, true)) __builtin_trap();
    return out.data();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TPipeDevice pipe(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    pipe.open(QIODevice::ReadOnly);
    TTarvo t;
    if (!ReadFromDevice(t, pipe)) return 0;
    const QByteArray first = Written(t);
    TPipeDevice again(first);
    again.open(QIODevice::ReadOnly);
    TTarvo u;
    if (!ReadFromDevice(u, again)) __builtin_trap(); // our own output must read
    if (Written(u) != first) __builtin_trap();       // and read back to the same file
    return 0;
}
