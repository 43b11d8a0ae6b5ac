// SPDX-License-Identifier: GPL-3.0-or-later
// The .tvl log file container: version 2 written and read, version 1 read.
#include "logdata/Container.h"

#include "logdata/OutputFile.h"
#include "logdata/StreamIO.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "protocol/Tarvo.h"

#include <QFile>
#include <algorithm>
#include <limits>
#include <memory>

namespace {
const QString kMagic1 = QStringLiteral("TVL_1.00.00.00");
const QString kMagic2 = QStringLiteral("TVL_2.00.00.00");
constexpr int kReservedBytes = 40;
constexpr int kReservedStrings = 5;
constexpr int kZoomBoundSize = 10; // a double and two filler bytes

// Replaces the samples of File by Count samples read from Reader, into the array's own
// memory; Changed true. A failed read leaves no samples.
bool ReadSamples(TLogfile& File, TStreamReader& Reader, std::int32_t Count) {
    std::vector<std::uint16_t> samples;
    const bool ok = Reader.Samples(Count, samples);
    if (!ok) samples.clear();
    File.TakeSamples(samples);
    File.SetChanged(true);
    return ok;
}
} // namespace

// ---- logfile record ----

bool WriteLogfile(const TLogfile& File, QIODevice& Stream) {
    TStreamWriter w(Stream);
    w.U8(File.Source());
    w.I32(File.SensorSerialNo());
    w.String(File.Name());
    for (int i = 0; i < FileInfoCount; ++i)
        w.String(File.GetFileInfo(i));
    w.F64(File.StartTime());
    w.U8(File.Samplerate());
    w.U8(File.Presstype());
    w.U8(File.Pressunit());
    w.U8(File.Tempunit());
    w.U8(File.Measurands());
    w.Ext(File.UserUnitFactor());
    w.String(File.UserUnitString());
    w.Ext(File.StoredPMIN());
    w.Ext(File.StoredPMAX());
    w.Ext(File.TMIN());
    w.Ext(File.TMAX());
    const TZoom& z = File.CustomZoom();
    for (double bound :
         {z.PressMin(), z.PressMax(), z.TempMin(), z.TempMax(), z.TimeMin(), z.TimeMax()}) {
        w.F64(bound);
        w.Zeros(kZoomBoundSize - 8);
    }
    w.Zeros(kReservedBytes);
    for (int i = 0; i < kReservedStrings; ++i)
        w.String(QStringLiteral(" "));
    w.I32(File.Count());
    w.Samples(File.Data());
    return w.Flush();
}

bool ReadLogfile(TLogfile& File, QIODevice& Stream) {
    TStreamReader r(Stream);
    std::uint8_t source = 0, samplerate = 0, presstype = 0, pressunit = 0, tempunit = 0,
                 measurands = 0;
    std::int32_t sensorSerial = 0, n = 0;
    QString name, userUnit;
    std::array<QString, FileInfoCount> infos;
    TDateTime start = 0;
    Extended userFactor = 0, pmin = 0, pmax = 0, tmin = 0, tmax = 0;
    bool ok = r.U8(source) && r.I32(sensorSerial) && r.String(name);
    for (QString& info : infos)
        ok = ok && r.String(info);
    ok = ok && r.F64(start) && r.U8(samplerate) && r.U8(presstype) && r.U8(pressunit) &&
         r.U8(tempunit) && r.U8(measurands) && r.Ext(userFactor) && r.String(userUnit) &&
         r.Ext(pmin) && r.Ext(pmax) && r.Ext(tmin) && r.Ext(tmax);
    // The custom zoom, the reserved bytes and the reserved strings are not taken over.
    ok = ok && r.Skip(6 * kZoomBoundSize + kReservedBytes);
    QString reserved;
    for (int i = 0; ok && i < kReservedStrings; ++i)
        ok = r.String(reserved);
    ok = ok && r.I32(n) && ReadSamples(File, r, n);
    // A start time beyond the calendar's years 1 to 9999 marks a damaged file.
    if (!ok || !IsValidDateTime(start)) {
        File.Clear();
        return false;
    }
    // Units and measurands before the ranges, which also set the zoom in the file's unit.
    File.SetSensorSerialNo(sensorSerial);
    File.SetName(name);
    for (int i = 0; i < FileInfoCount; ++i)
        File.SetFileInfo(i, infos[std::size_t(i)]);
    File.SetSamplerate(samplerate);
    File.SetPresstype(presstype);
    File.SetPressunit(pressunit);
    File.SetTempunit(tempunit);
    File.SetMeasurands(measurands);
    File.SetUserUnitFactor(userFactor);
    File.SetUserUnitString(userUnit);
    File.SetSource(source == fsLiveMeasurement ? fsLiveMeasurement : fsDevice);
    File.SetPMIN(pmin);
    File.SetPMAX(pmax);
    File.SetTMIN(tmin);
    File.SetTMAX(tmax);
    File.SetStartTime(start); // the time range now covers the final sample count
    return true;
}

// ---- file ----

namespace {
// The slots a save of FileIndex (or of all the list's logfiles) writes.
std::vector<int> SavedIndexes(const TTarvo& Tarvo, int FileIndex, bool AllFiles) {
    std::vector<int> indexes;
    if (AllFiles) {
        for (int i = 0; i < std::min<int>(Tarvo.LoadedFileCount(), MaxLogfiles); ++i)
            indexes.push_back(i);
    } else {
        indexes.push_back(FileIndex);
    }
    return indexes;
}
} // namespace

bool WriteToDevice(const TTarvo& Tarvo, QIODevice& Device, int FileIndex, bool AllFiles) {
    return WriteToDevice(Tarvo, Device, SavedIndexes(Tarvo, FileIndex, AllFiles));
}

bool WriteToDevice(const TTarvo& Tarvo, QIODevice& Device, const std::vector<int>& FileIndexes) {
    // A file holds at most the slots of an instrument; a reader refuses more.
    if (FileIndexes.size() > std::size_t(MaxLogfiles)) return false;
    for (const int i : FileIndexes)
        if (!Tarvo.GetFile(i)) return false;
    TStreamWriter w(Device);
    w.String(kMagic2);
    w.I32(Tarvo.Serial());
    w.String(Tarvo.DeviceId());
    w.String(Tarvo.SoftwareRev());
    w.U8(std::uint8_t(FileIndexes.size()));
    if (!w.Flush()) return false;
    for (const int i : FileIndexes)
        if (!WriteLogfile(*Tarvo.GetFile(i), Device)) return false;
    return true;
}

TFileResult SaveToFile(TTarvo& Tarvo, int FileIndex, bool AllFiles, const QString& Filename,
                       QString* Error) {
    return SaveToFile(Tarvo, SavedIndexes(Tarvo, FileIndex, AllFiles), Filename, Error);
}

TFileResult SaveToFile(TTarvo& Tarvo, const std::vector<int>& FileIndexes, const QString& Filename,
                       QString* Error) {
    TOutputFile output(Filename);
    if (!output.Open()) {
        if (Error) *Error = output.ErrorString();
        return frOpenError;
    }
    QFileDevice& file = output.Device();
    if (!WriteToDevice(Tarvo, file, FileIndexes) || !output.Commit()) {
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
    bool list = false;
    for (const int i : FileIndexes) {
        Tarvo.GetFile(i)->SetChanged(false);
        list = list || i != LiveFileIndex;
    }
    // The live recording is no entry of the list: saving it leaves the list's state alone.
    if (list) Tarvo.SetChanged(false);
    return frOk;
}

namespace {
bool ReadVersion2(TTarvo& Tarvo, QIODevice& Device) {
    TStreamReader r(Device);
    std::int32_t serial = 0;
    QString deviceId, softwareRev;
    std::uint8_t count = 0;
    if (!(r.I32(serial) && r.String(deviceId) && r.String(softwareRev) && r.U8(count)))
        return false;
    Tarvo.SetSerial(serial);
    Tarvo.SetDeviceId(deviceId);
    Tarvo.SetSoftwareRevText(softwareRev);
    if (count > MaxLogfiles) return false; // only 16 slots exist
    for (int i = 0; i < count; ++i) {
        if (!ReadLogfile(*Tarvo.GetFile(i), Device)) return false;
        Tarvo.GetFile(i)->SetChanged(false);
        Tarvo.SetLoadedFileCount(std::uint8_t(i + 1));
    }
    Tarvo.SetChanged(false);
    return true;
}

bool ReadVersion1(TTarvo& Tarvo, QIODevice& Device) {
    TStreamReader r(Device);
    QString ignored, deviceId, softwareRev, userUnit;
    Extended x, pmin = 0, pmax = 0, userFactor = 0;
    std::int32_t serial = 0, password = 0;
    bool ok = r.String(deviceId) && r.String(softwareRev) && r.String(userUnit);
    for (int i = 0; ok && i < 7; ++i)
        ok = r.String(ignored);
    ok = ok && r.Ext(pmin) && r.Ext(pmax) && r.Ext(userFactor);
    for (int i = 0; ok && i < 7; ++i)
        ok = r.Ext(x);
    ok = ok && r.I32(serial) && r.Skip(9 * 4);
    // Damping, sample rate, decimal places, temperature unit, pressure unit, sleep timer and
    // pressure type, each in the low byte of a 32-bit field.
    std::int32_t settings[7] = {};
    for (std::int32_t& v : settings)
        ok = ok && r.I32(v);
    ok = ok && r.I32(password) && r.Skip(12);
    if (!ok) return false;
    Tarvo.SetDeviceId(deviceId);
    Tarvo.SetSoftwareRevText(softwareRev);
    Tarvo.SetUserUnitString(userUnit);
    Tarvo.SetPMIN(pmin);
    Tarvo.SetPMAX(pmax);
    Tarvo.SetUserUnitFactor(userFactor);
    Tarvo.SetSerial(serial);
    Tarvo.SetDamping(std::uint8_t(settings[0] & 0xFF));
    Tarvo.SetSamplerate(std::uint8_t(settings[1] & 0xFF));
    Tarvo.SetDecimalplace(std::uint8_t(settings[2] & 0xFF));
    Tarvo.SetTempunit(std::uint8_t(settings[3] & 0xFF));
    Tarvo.SetPressunit(std::uint8_t(settings[4] & 0xFF));
    Tarvo.SetSleeptimer(std::uint8_t(settings[5] & 0xFF));
    Tarvo.SetPresstype(std::uint8_t(settings[6] & 0xFF));
    Tarvo.SetPassword(password);
    std::uint8_t count = 0;
    if (!r.U8(count) || count > MaxLogfiles) return false;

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
        if (!ReadSamples(*Tarvo.GetFile(k), r, infos[k].Length)) return false;
    std::int32_t values = 0;
    for (int k = 0; k < count; ++k) {
        TLogfile& file = *Tarvo.GetFile(k);
        // The file's one user unit is the logfiles' user unit as well.
        file.SetUserUnitFactor(userFactor);
        file.SetUserUnitString(userUnit);
        SetLogfileRecord(Tarvo, std::uint8_t(k), infos[k]);
        values += infos[k].Length;
        for (int i = 0; i < FileInfoCount; ++i)
            file.SetFileInfo(i, QStringLiteral("0;Name;Value"));
    }
    Tarvo.SetValueCount(values);
    Tarvo.SetLoadedFileCount(count);
    return true;
}
} // namespace

void SetLogfileRecord(TTarvo& Tarvo, std::uint8_t Fileindex, const TLogfileInfo& LogfileRecord) {
    TLogfile* file = Tarvo.GetFile(Fileindex);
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

bool ReadFromDevice(TTarvo& Tarvo, QIODevice& Device) {
    Tarvo.Clear();
    QString magic;
    if (!ReadStreamString(Device, magic)) return false;
    return magic == kMagic1 ? ReadVersion1(Tarvo, Device) : ReadVersion2(Tarvo, Device);
}

TFileResult ReadFromFile(TTarvo& Tarvo, const QString& Filename, QString* Error) {
    QFile file(Filename);
    if (!file.open(QIODevice::ReadOnly)) {
        if (Error) *Error = file.errorString();
        return frOpenError;
    }
    // Read into a staging record, so that a damaged file leaves no half-read logfiles and
    // no foreign instrument fields behind.
    auto staged = std::make_unique<TTarvo>();
    staged->AssignDevice(Tarvo);
    const bool ok = ReadFromDevice(*staged, file);
    Tarvo.Clear();
    if (!ok) {
        if (Error) *Error = QStringLiteral("Error reading file ") + Filename;
        return frIoError;
    }
    Tarvo.AssignDevice(*staged);
    Tarvo.SetLoadedFileCount(staged->LoadedFileCount());
    for (int i = 0; i < Tarvo.LoadedFileCount(); ++i) {
        TLogfile& slot = *Tarvo.GetFile(i);
        TLogfile& from = *staged->GetFile(i);
        slot.AssignMove(from);
        slot.SetChanged(from.Changed());
    }
    Tarvo.SetChanged(staged->RecordChanged());
    return frOk;
}
