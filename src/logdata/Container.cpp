// SPDX-License-Identifier: GPL-3.0-or-later
// The .tvl log file container: version 2 written and read, version 1 read.
#include "logdata/Logfile.h"
#include "logdata/OutputFile.h"
#include "logdata/StreamIO.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"

#include <QFile>
#include <limits>

namespace {
const QString kMagic1 = QStringLiteral("TVL_1.00.00.00");
const QString kMagic2 = QStringLiteral("TVL_2.00.00.00");
constexpr int kReservedBytes = 40;
constexpr int kReservedStrings = 5;
constexpr int kZoomBoundSize = 10; // a double and two filler bytes
} // namespace

// ---- logfile record ----

bool TLogfile::WriteToStream(QIODevice& Stream) const {
    TStreamWriter w(Stream);
    w.U8(fSource);
    w.I32(fSensorSerialNo);
    w.String(fName);
    for (const QString& info : fFileInfo)
        w.String(info);
    w.F64(fStart);
    w.U8(fSamplerate);
    w.U8(fPresstype);
    w.U8(fPressunit);
    w.U8(fTempunit);
    w.U8(fMeasurands);
    w.Ext(fUserUnitFactor);
    w.String(fUserUnitString);
    w.Ext(fPMIN);
    w.Ext(fPMAX);
    w.Ext(fTMIN);
    w.Ext(fTMAX);
    const TZoom& z = fCustomZoom;
    for (double bound :
         {z.PressMin(), z.PressMax(), z.TempMin(), z.TempMax(), z.TimeMin(), z.TimeMax()}) {
        w.F64(bound);
        w.Zeros(kZoomBoundSize - 8);
    }
    w.Zeros(kReservedBytes);
    for (int i = 0; i < kReservedStrings; ++i)
        w.String(QStringLiteral(" "));
    w.I32(Count());
    w.Samples(fData);
    return w.Flush();
}

bool TLogfile::ReadFromStream(QIODevice& Stream) {
    TStreamReader r(Stream);
    std::uint8_t source = 0;
    Extended pmin = 0, pmax = 0, tmin = 0, tmax = 0;
    std::int32_t n = 0;
    bool ok = r.U8(source) && r.I32(fSensorSerialNo) && r.String(fName);
    for (QString& info : fFileInfo)
        ok = ok && r.String(info);
    ok = ok && r.F64(fStart) && r.U8(fSamplerate) && r.U8(fPresstype) && r.U8(fPressunit) &&
         r.U8(fTempunit) && r.U8(fMeasurands) && r.Ext(fUserUnitFactor) &&
         r.String(fUserUnitString) && r.Ext(pmin) && r.Ext(pmax) && r.Ext(tmin) && r.Ext(tmax);
    // The custom zoom, the reserved bytes and the reserved strings are not taken over.
    ok = ok && r.Skip(6 * kZoomBoundSize + kReservedBytes);
    QString reserved;
    for (int i = 0; ok && i < kReservedStrings; ++i)
        ok = r.String(reserved);
    ok = ok && r.I32(n) && ReadSamples(r, n);
    // A start time beyond the calendar's years 1 to 9999 marks a damaged file.
    if (!ok || !IsValidDateTime(fStart)) {
        Clear();
        return false;
    }
    fSource = source == fsLiveMeasurement ? fsLiveMeasurement : fsDevice;
    SetPMIN(pmin);
    SetPMAX(pmax);
    SetTMIN(tmin);
    SetTMAX(tmax);
    SetStartTime(fStart); // the time range now covers the final sample count
    return true;
}

// ---- file ----

bool TLogfile::ReadSamples(TStreamReader& Reader, std::int32_t Count) {
    fChanged = true;
    return Reader.Samples(Count, fData);
}

bool TTarvo::WriteToDevice(QIODevice& Device, int FileIndex, bool AllFiles) const {
    TStreamWriter w(Device);
    w.String(kMagic2);
    w.I32(fSerial);
    w.String(fDeviceIdStr);
    w.String(fSwRevStr);
    if (AllFiles) {
        const int count = std::min<int>(fLoadedFileCount, MaxLogfiles);
        w.U8(std::uint8_t(count));
        if (!w.Flush()) return false;
        for (int i = 0; i < count; ++i)
            if (!fFiles[std::size_t(i)]->WriteToStream(Device)) return false;
        return true;
    }
    const TLogfile* file = GetFile(FileIndex);
    if (!file) return false;
    w.U8(1);
    return w.Flush() && file->WriteToStream(Device);
}

TFileResult TTarvo::SaveToFile(int FileIndex, bool AllFiles, const QString& Filename,
                               QString* Error) {
    TOutputFile output(Filename);
    if (!output.Open()) {
        if (Error) *Error = output.ErrorString();
        return frOpenError;
    }
    QFileDevice& file = output.Device();
    if (!WriteToDevice(file, FileIndex, AllFiles) || !output.Commit()) {
        // The reason (a full disk, say) goes on its own line below the file's name. A short
        // write sets no error; one more byte then fails with the system's reason (only into a
        // save file, which is dropped: written in place, the byte would reach the reader).
        if (file.error() == QFileDevice::NoError && file.isOpen() && !output.InPlace()) {
            file.write("", 1);
            file.flush();
        }
        const QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : QString();
        output.Cancel();
        if (Error)
            *Error = QStringLiteral("Error writing file ") + Filename +
                     (reason.isEmpty() ? QString() : u'\n' + reason);
        return frIoError;
    }
    if (AllFiles) {
        for (int i = 0; i < std::min<int>(fLoadedFileCount, MaxLogfiles); ++i)
            fFiles[std::size_t(i)]->SetChanged(false);
    } else {
        GetFile(FileIndex)->SetChanged(false);
    }
    // The live recording is no entry of the list: saving it leaves the list's state alone.
    if (FileIndex != LiveFileIndex || AllFiles) fChanged = false;
    return frOk;
}

bool TTarvo::ReadVersion2(QIODevice& Device) {
    TStreamReader r(Device);
    std::uint8_t count = 0;
    if (!(r.I32(fSerial) && r.String(fDeviceIdStr) && r.String(fSwRevStr) && r.U8(count)))
        return false;
    if (count > MaxLogfiles) return false; // only 16 slots exist
    for (int i = 0; i < count; ++i) {
        if (!fFiles[std::size_t(i)]->ReadFromStream(Device)) return false;
        fFiles[std::size_t(i)]->SetChanged(false);
        fLoadedFileCount = std::uint8_t(i + 1);
    }
    fChanged = false;
    return true;
}

bool TTarvo::ReadVersion1(QIODevice& Device) {
    TStreamReader r(Device);
    QString ignored;
    Extended x;
    std::int32_t v;
    bool ok = r.String(fDeviceIdStr) && r.String(fSwRevStr) && r.String(fUserUnitString);
    for (int i = 0; ok && i < 7; ++i)
        ok = r.String(ignored);
    ok = ok && r.Ext(fPMIN) && r.Ext(fPMAX) && r.Ext(fUserUnitFactor);
    for (int i = 0; ok && i < 7; ++i)
        ok = r.Ext(x);
    ok = ok && r.I32(fSerial) && r.Skip(9 * 4);
    std::uint8_t* bytes[7] = {&fDamping,   &fSamplerate, &fDecimalplace, &fTempunit,
                              &fPressunit, &fSleeptimer, &fPresstype};
    for (std::uint8_t* b : bytes) {
        ok = ok && r.I32(v);
        if (ok) *b = std::uint8_t(v & 0xFF);
    }
    ok = ok && r.I32(fPassword) && r.Skip(12);
    std::uint8_t count = 0;
    ok = ok && r.U8(count);
    if (!ok || count > MaxLogfiles) return false;

    TLogfileInfo infos[MaxLogfiles];
    qint64 totalSamples = 0;
    for (int k = 0; k < count; ++k) {
        std::uint8_t pad;
        TLogfileInfo& info = infos[k];
        // Field by field with the padding of the stored record.
        ok = r.F64(info.Start) && r.U8(info.Samplerate) && r.U8(pad) && r.U8(pad) && r.U8(pad) &&
             r.I32(info.Length) && r.U8(info.Presstype) && r.Skip(7) && r.Ext(info.PMIN) &&
             r.Skip(6) && r.Ext(info.PMAX) && r.U8(info.Pressunit) && r.Skip(5);
        if (!ok || info.Length < 0 || !IsValidDateTime(info.Start)) return false;
        // ValueCount holds the sum: more values than it can count mark a damaged file.
        totalSamples += info.Length;
        if (totalSamples > std::numeric_limits<std::int32_t>::max()) return false;
    }
    // Refuse lengths that the file cannot hold before anything is allocated for them.
    const qint64 left = r.Remaining();
    if (left >= 0 && totalSamples * 2 > left) return false;

    // The samples first, chunk by chunk on a pipe: nothing is sized from the headers before
    // the data has arrived. Setting the header afterwards keeps the count read.
    for (int k = 0; k < count; ++k)
        if (!fFiles[std::size_t(k)]->ReadSamples(r, infos[k].Length)) return false;
    fValueCount = 0;
    for (int k = 0; k < count; ++k) {
        TLogfile& file = *fFiles[std::size_t(k)];
        // The file's one user unit is the logfiles' user unit as well.
        file.SetUserUnitFactor(fUserUnitFactor);
        file.SetUserUnitString(fUserUnitString);
        SetLogfileRecord(std::uint8_t(k), infos[k]);
        fValueCount += infos[k].Length;
        for (int i = 0; i < FileInfoCount; ++i)
            file.SetFileInfo(i, QStringLiteral("0;Name;Value"));
    }
    fLoadedFileCount = count;
    return true;
}

void TTarvo::SetLogfileRecord(std::uint8_t Fileindex, const TLogfileInfo& LogfileRecord) {
    TLogfile* file = GetFile(Fileindex);
    if (!file || Fileindex >= MaxLogfiles) return;
    // Units and measurands first, so that the zoom receives the range in the file's unit.
    file->SetSamplerate(LogfileRecord.Samplerate);
    file->SetPressunit(LogfileRecord.Pressunit);
    file->SetTempunit(2);
    file->SetMeasurands(0);
    file->SetPresstype(LogfileRecord.Presstype);
    file->SetCount(LogfileRecord.Length);
    file->SetStartTime(LogfileRecord.Start);
    file->SetPMIN(LogfileRecord.PMIN);
    file->SetPMAX(LogfileRecord.PMAX);
}

bool TTarvo::ReadFromDevice(QIODevice& Device) {
    Clear();
    QString magic;
    if (!ReadStreamString(Device, magic)) return false;
    return magic == kMagic1 ? ReadVersion1(Device) : ReadVersion2(Device);
}

void TTarvo::CopyDeviceFields(const TTarvo& s) {
    AssignUnits(s);
    fSerial = s.fSerial;
    fSensorSerial = s.fSensorSerial;
    fPassword = s.fPassword;
    fValueCount = s.fValueCount;
    fDamping = s.fDamping;
    fSamplerate = s.fSamplerate;
    fDecimalplace = s.fDecimalplace;
    fSleeptimer = s.fSleeptimer;
    fSensorCount = s.fSensorCount;
    fMainVersion = s.fMainVersion;
    fMinorVersion = s.fMinorVersion;
    fDatetime = s.fDatetime;
    fDeviceIdStr = s.fDeviceIdStr;
    fSwRevStr = s.fSwRevStr;
    fHasLogger = s.fHasLogger;
    fMemoryFileCount = s.fMemoryFileCount;
}

void TTarvo::AssignDevice(const TTarvo& Source) {
    CopyDeviceFields(Source);
    for (int i = 0; i < MaxSensors; ++i)
        *fSensors[std::size_t(i)] = *Source.fSensors[std::size_t(i)];
}

void TTarvo::AssignSettings(const TTarvo& s) {
    fSamplerate = s.fSamplerate;
    fDamping = s.fDamping;
    fTempunit = s.fTempunit;
    fPressunit = s.fPressunit;
    fDecimalplace = s.fDecimalplace;
    fSleeptimer = s.fSleeptimer;
    fPassword = s.fPassword;
    fUserUnitFactor = s.fUserUnitFactor;
    fUserUnitString = s.fUserUnitString;
    fSerial = s.fSerial;
}

TFileResult TTarvo::ReadFromFile(const QString& Filename, QString* Error) {
    QFile file(Filename);
    if (!file.open(QIODevice::ReadOnly)) {
        if (Error) *Error = file.errorString();
        return frOpenError;
    }
    // Read into a staging record, so that a damaged file leaves no half-read logfiles and
    // no foreign instrument fields behind.
    auto staged = std::make_unique<TTarvo>();
    staged->CopyDeviceFields(*this);
    const bool ok = staged->ReadFromDevice(file);
    Clear();
    if (!ok) {
        if (Error) *Error = QStringLiteral("Error reading file ") + Filename;
        return frIoError;
    }
    CopyDeviceFields(*staged);
    fLoadedFileCount = staged->fLoadedFileCount;
    for (int i = 0; i < fLoadedFileCount; ++i) {
        TLogfile& slot = *fFiles[std::size_t(i)];
        TLogfile& from = *staged->fFiles[std::size_t(i)];
        slot.AssignMove(from);
        slot.SetChanged(from.Changed());
    }
    fChanged = staged->fChanged;
    return frOk;
}
