// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/Logfile.h"

#include <QByteArray>
#include <cstdint>

// 300 samples of each measurand, 1 s apart: a ramp of pressure and a saw of temperature, so
// that each curve is one long line of its own colour in any picture of the chart.
inline void FillChartFixture(TLogfile& F) {
    F.Clear();
    F.SetMeasurands(2);
    F.SetSamplerate(5);
    for (int i = 0; i < 300; ++i) {
        F.AddData(std::uint16_t(6554 + i * 150));
        F.AddData(std::uint16_t(20000 + (i % 50) * 600));
    }
    F.SetPMIN(0);
    F.SetPMAX(10);
    F.SetTMIN(-40);
    F.SetTMAX(85);
    F.SetStartTime(46000.5);
}

// Little-endian fields of a picture file's header; 0 for a field past the end, so a short or
// empty picture fails the comparison instead of reading beyond it.
inline quint32 LittleEndianField(const QByteArray& B, int At, int Bytes) {
    if (At < 0 || B.size() - At < Bytes) return 0;
    quint32 v = 0;
    for (int i = Bytes - 1; i >= 0; --i)
        v = v << 8 | quint8(B.at(At + i));
    return v;
}
inline quint16 U16(const QByteArray& B, int At) {
    return quint16(LittleEndianField(B, At, 2));
}
inline quint32 U32(const QByteArray& B, int At) {
    return LittleEndianField(B, At, 4);
}
