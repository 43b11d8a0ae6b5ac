// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/Logfile.h"
#include "protocol/SerialError.h"
#include "protocol/UnitRecord.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

constexpr int MaxSensors = 12;
constexpr int MaxLogfiles = 16;
constexpr int LiveFileIndex = 16; // GetFile(16) is the live logfile

// Called with each downloaded logfile once its last block is decoded.
using TFileLoadEvent = std::function<void(TLogfile& Logfile)>;

// One sensor record of the instrument, filled by DecodeSensorInfo.
class TSensor : public TPersistent {
public:
    TARVO_PROPERTY(std::int32_t, Serial)
    TARVO_PROPERTY(Extended, PMIN)
    TARVO_PROPERTY(Extended, PMAX)
    TARVO_PROPERTY(std::uint8_t, Presstype)
    TARVO_PROPERTY(std::uint8_t, Pressunit)
    TARVO_PROPERTY(std::uint8_t, Tempunit)
    TARVO_PROPERTY(std::uint8_t, Decplace)

private:
    std::int32_t fSerial = 0;
    Extended fPMIN = 0;
    Extended fPMAX = 0;
    std::uint8_t fPresstype = 0;
    std::uint8_t fPressunit = 0;
    std::uint8_t fTempunit = 0;
    std::uint8_t fDecplace = 0;
};

// Statistics of one logfile in engineering units; NaN where a quantity has no samples.
struct TLogStats {
    Extended PMin, PMax, PMean, TMin, TMax, TMean;
};

// The message of a failure of DecodeParamStr when it has one of its own ("Error reading
// device info block" for seSomeError); empty: the code's own message (SerialErrorMessage).
QString DecodeParamMessage(TSerialError Code);

// The connected instrument: identification, settings, sensors, and the logfile slots. Its
// file form is the container's (logdata/Container.h).
class TTarvo : public TUnitRecord {
public:
    TTarvo();
    ~TTarvo() override;
    TTarvo(const TTarvo&) = delete;
    TTarvo& operator=(const TTarvo&) = delete;

    TARVO_PROPERTY(std::int32_t, Serial)
    TARVO_PROPERTY(std::int32_t, SensorSerial)
    TARVO_PROPERTY(std::int32_t, Password)
    TARVO_PROPERTY(std::int32_t, ValueCount)
    TARVO_PROPERTY(std::uint8_t, Damping)
    TARVO_PROPERTY(std::uint8_t, Samplerate)
    TARVO_PROPERTY(std::uint8_t, Decimalplace)
    TARVO_PROPERTY(std::uint8_t, Sleeptimer)
    TARVO_PROPERTY(std::uint8_t, SensorCount)
    TARVO_PROPERTY(std::uint8_t, MemoryFileCount)
    TARVO_PROPERTY(std::uint8_t, LoadedFileCount)
    TDateTime DateTime() const { return fDatetime; }
    void SetDateTime(TDateTime Value) { fDatetime = Value; }
    std::int32_t MainVersion() const { return fMainVersion; }
    std::int32_t MinorVersion() const { return fMinorVersion; }
    bool HasLogger() const { return fHasLogger; }
    const QString& DeviceId() const { return fDeviceIdStr; }
    void SetDeviceId(const QString& Value) { fDeviceIdStr = Value; }
    const QString& SoftwareRev() const { return fSwRevStr; }
    // Stores the text and derives HasLogger, MainVersion and MinorVersion from it. Returns
    // false when a version group is not a decimal number (the groups before it are kept).
    bool SetSoftwareRev(const QString& Value);
    // Stores the revision text without touching the derived fields (files keep them).
    void SetSoftwareRevText(const QString& Value) { fSwRevStr = Value; }
    const TFileLoadEvent& OnFileLoad() const { return fOnFileLoad; }
    void SetOnFileLoad(TFileLoadEvent Handler) { fOnFileLoad = std::move(Handler); }

    // True when the record itself, a loaded slot or the live logfile holds unsaved data.
    bool Changed() const;
    void SetChanged(bool Value) { fChanged = Value; }
    // The record's own flag alone: its list of logfiles changed (downloaded, a logfile
    // deleted) since it was read or its logfiles were saved.
    bool RecordChanged() const { return fChanged; }

    TLogfile& LiveData() { return *fLiveData; }
    const TLogfile& LiveData() const { return *fLiveData; }
    TSensor& Sensor(int Index) { return *fSensors[std::size_t(Index)]; }
    const TSensor& Sensor(int Index) const { return *fSensors[std::size_t(Index)]; }
    // Slots 0..15, 16 the live logfile; nullptr for any other index.
    TLogfile* GetFile(int FileIndex);
    const TLogfile* GetFile(int FileIndex) const;

    // Empties the slots and the live logfile; the instrument fields stay.
    void Clear();
    // Takes the instrument fields and sensor records of Source (an identification decoded
    // into a record of its own); the logfiles and Changed stay as they are.
    void AssignDevice(const TTarvo& Source);
    // Takes the fields the settings command carries from Source (the settings the instrument
    // has just accepted).
    void AssignSettings(const TTarvo& Source);

    // ---- codec ----
    // Decodes the device information reply; the first failing field ends it with its code.
    // A block that cannot be read otherwise (a software revision whose numbers do not
    // convert) gives seSomeError, reported with DecodeParamMessage. Shows no message.
    TSerialError DecodeParamStr(const QString& ParamStr);
    QString EncodeParamStr(bool EncodeSerial, bool EncodeDateTime, TDateTime aDateTime) const;
    TSerialError DecodeSensorInfo(const QString& InfoStr, std::uint8_t SensorIndex);
    // Checks a user unit symbol; on the first invalid character returns false with the
    // message 'Invalid character "c" ' + msgString in *Message, for the caller to show.
    static bool CheckString(const QString& aString, const QString& msgString,
                            QString* Message = nullptr);
    // The position of the first character of aString that the instrument cannot show (after
    // the character encoding), -1 when there is none; and the message CheckString shows.
    static int InvalidSymbolChar(const QString& aString);
    static QString InvalidCharMessage(const QString& aString, int Position,
                                      const QString& msgString);
    static bool IsValidSymbolChar(QChar c); // after EncodeChars
    static bool EncodeChars(QString& Text);
    static bool DecodeChars(QString& Text);
    static QString EncodeFileInfo(const QString& Name, const QString& Value, bool Enabled);
    static void DecodeFileInfo(const QString& InfoStr, QString& Name, QString& Value,
                               bool& Enabled);

    // ---- logger memory and live values ----
    TSerialError DecodeMemData(const QString& MemData, std::uint8_t FileIndex,
                               std::int32_t& Address, bool& isEOF);
    // As above, into a logfile outside the slots (a download stages its logfiles there until
    // it ends); Changed of the record is left alone.
    TSerialError DecodeMemData(const QString& MemData, TLogfile& File, std::int32_t& Address,
                               bool& isEOF);
    TSerialError DecodeLiveDataRaw(const QString& LiveStr, std::uint16_t& PressVal,
                                   std::uint16_t& TempVal) const;
    // Removes slot FileIndex and moves the later slots down by one.
    void DeleteFile(std::uint8_t FileIndex);
    TLogStats GetStats(std::uint8_t FileIndex) const;
    // Firmware that sends the 34-character sensor reply and the long memory trailer.
    bool LongFormFirmware() const { return fMainVersion >= 1; }
    // Firmware of 0.8 or older: decimal live values, DLM without acknowledgement.
    bool OldFirmware() const { return fMainVersion == 0 && fMinorVersion <= 8; }

private:
    void CopyDeviceFields(const TTarvo& Source);

    std::int32_t fSerial = 0;
    std::int32_t fSensorSerial = 0;
    std::int32_t fPassword = 0;
    std::int32_t fValueCount = 0;
    std::uint8_t fDamping = 0;
    std::uint8_t fSamplerate = 0;
    std::uint8_t fDecimalplace = 0;
    std::uint8_t fSleeptimer = 0;
    std::uint8_t fSensorCount = 0;
    std::int32_t fMainVersion = 0;
    std::int32_t fMinorVersion = 0;
    TDateTime fDatetime = 0;
    QString fDeviceIdStr;
    QString fSwRevStr;
    bool fHasLogger = false;
    std::uint8_t fMemoryFileCount = 0;
    std::uint8_t fLoadedFileCount = 0;
    bool fChanged = false;
    TFileLoadEvent fOnFileLoad;
    std::unique_ptr<TLogfile> fLiveData;
    std::array<std::unique_ptr<TLogfile>, MaxLogfiles> fFiles;
    std::array<std::unique_ptr<TSensor>, MaxSensors> fSensors;
};
