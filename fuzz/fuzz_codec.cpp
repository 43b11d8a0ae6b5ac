// SPDX-License-Identifier: GPL-3.0-or-later
// Every decoder of instrument replies on arbitrary bytes: no crash, no read outside the text.
#include "protocol/Tarvo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the firmware generation, the rest is the reply line.
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    static const char* revisions[] = {"L01 0.8", "L01 0.9", "L01 1.05", "L00 2.1"};
    TTarvo t;
    t.SetSoftwareRev(QString::fromLatin1(revisions[data[0] & 3]));
    t.SetSensorCount(data[0] >> 4);
    t.DecodeParamStr(text);
    t.DecodeSensorInfo(text, std::uint8_t(data[0] >> 2));
    std::int32_t address = 0;
    bool eof = false;
    if (t.DecodeMemData(text, std::uint8_t(data[0] & 15), address, eof) == seNone) {
        // A block that decodes is whole samples of four digits (and its trailer): every
        // sample counted, no digits left over to be taken for a sample.
        const qsizetype trailer = !eof ? 0 : t.MainVersion() >= 1 ? 67 : 39;
        if ((text.size() - trailer) % 4 != 0 || address != (text.size() - trailer) / 4)
            __builtin_trap();
        if (t.GetFile(data[0] & 15)->Count() != address) __builtin_trap();
    }
    t.DecodeMemData(text + QStringLiteral("EOF"), 0, address, eof);
    std::uint16_t p = 0, q = 0;
    t.DecodeLiveDataRaw(text, p, q);
    QString name, value;
    bool enabled;
    TTarvo::DecodeFileInfo(text, name, value, enabled);
    TTarvo::CheckString(text, QStringLiteral("in field"));
    return 0;
}
