// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/Tarvo.h"

#include "protocol/HexText.h"

// Sets the -40..85 temperature range on the record and on each logfile. It also creates all 16
// slots, the live logfile and the 12 sensors. None of them is ever replaced, so GetFile, LiveData
// and Sensor dereference without null checks.
TTarvo::TTarvo() {
    fTMIN = -40.0L;
    fTMAX = 85.0L;
    auto makeLogfile = [this] {
        auto f = std::make_unique<TLogfile>(this);
        f->SetTMIN(-40.0L);
        f->SetTMAX(85.0L);
        return f;
    };
    for (auto& f : fFiles)
        f = makeLogfile();
    fLiveData = makeLogfile();
    for (auto& s : fSensors)
        s = std::make_unique<TSensor>();
}

TTarvo::~TTarvo() = default;

bool TTarvo::Changed() const {
    if (fChanged || fLiveData->Changed()) return true;
    // Only the first fLoadedFileCount slots count, capped at MaxLogfiles. Slots beyond the loaded
    // list never make the record unsaved.
    const int loaded = std::min<int>(fLoadedFileCount, MaxLogfiles);
    for (int i = 0; i < loaded; ++i)
        if (fFiles[std::size_t(i)]->Changed()) return true;
    return false;
}

TLogfile* TTarvo::GetFile(int FileIndex) {
    // Valid slots are 0..15 and 16 is the live logfile. For example, -1 or 17 gives nullptr.
    if (FileIndex >= 0 && FileIndex < MaxLogfiles) return fFiles[std::size_t(FileIndex)].get();
    if (FileIndex == LiveFileIndex) return fLiveData.get();
    return nullptr;
}

const TLogfile* TTarvo::GetFile(int FileIndex) const {
    // Forwards to the non-const overload, which only looks up a pointer and writes nothing.
    return const_cast<TTarvo*>(this)->GetFile(FileIndex);
}

void TTarvo::Clear() {
    fLoadedFileCount = 0;
    for (auto& f : fFiles)
        f->Clear();
    fLiveData->Clear();
    fChanged = false;
}

bool TTarvo::SetSoftwareRev(const QString& Value) {
    fSwRevStr = Value;
    // The third character '1' marks a logger. For example, "V01 1.23" gives HasLogger true, then
    // "1" before the dot becomes MainVersion 1 and the trailing "23" becomes MinorVersion 23. With
    // several dots, each group overwrites MainVersion in turn, and only the last group is the
    // minor version.
    fHasLogger = Value.size() >= 3 && Value[2] == u'1';
    // From the fifth character: main version, a dot, minor version.
    QString collected;
    for (qsizetype i = 4; i < Value.size(); ++i) {
        if (Value[i] == u'.') {
            std::int32_t v;
            if (!DecToInt32(collected, v)) return false;
            fMainVersion = v;
            collected.clear();
        } else {
            collected += Value[i];
        }
    }
    std::int32_t v;
    if (!DecToInt32(collected, v)) return false;
    fMinorVersion = v;
    return true;
}

// ---- user unit symbol characters ----

namespace {
struct CharPair {
    char16_t program, wire;
};
const CharPair kSymbolChars[] = {{0xB0, u'*'}, {0xB2, u'^'}, {0xB3, u'`'}};
} // namespace

bool TTarvo::EncodeChars(QString& Text) {
    bool replaced = false;
    for (QChar& c : Text)
        for (const CharPair& p : kSymbolChars)
            if (c.unicode() == p.program) {
                c = QChar(p.wire);
                replaced = true;
            }
    return replaced;
}

bool TTarvo::DecodeChars(QString& Text) {
    bool replaced = false;
    for (QChar& c : Text)
        for (const CharPair& p : kSymbolChars)
            if (c.unicode() == p.wire) {
                c = QChar(p.program);
                replaced = true;
            }
    return replaced;
}

bool TTarvo::IsValidSymbolChar(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
    switch (u) {
    case ' ':
    case '%':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case '^':
    case '`':
        return true;
    default:
        return false;
    }
}

int TTarvo::InvalidSymbolChar(const QString& aString) {
    QString encoded = aString;
    // Encoding replaces one QChar with one QChar, so a position in the encoded text is also the
    // position in aString.
    EncodeChars(encoded);
    for (qsizetype i = 0; i < encoded.size(); ++i)
        if (!IsValidSymbolChar(encoded[i])) return int(i);
    return -1;
}

QString TTarvo::InvalidCharMessage(const QString& aString, int Position, const QString& msgString) {
    QString encoded = aString;
    EncodeChars(encoded);
    // Position must index aString, as InvalidSymbolChar returns it. The character quoted is the
    // encoded one, as the instrument would receive it.
    return QStringLiteral("Invalid character \"") + encoded.at(Position) + QStringLiteral("\" ") +
           msgString;
}

bool TTarvo::CheckString(const QString& aString, const QString& msgString, QString* Message) {
    const int bad = InvalidSymbolChar(aString);
    // An empty string is valid. Message is written only on failure and only when given.
    if (bad < 0) return true;
    if (Message) *Message = InvalidCharMessage(aString, bad, msgString);
    return false;
}

// ---- custom file information ----

QString TTarvo::EncodeFileInfo(const QString& Name, const QString& Value, bool Enabled) {
    // For example, ("Site", "A", true) gives "1;Site;A".
    return (Enabled ? QStringLiteral("1;") : QStringLiteral("0;")) + Name + u';' + Value;
}

void TTarvo::DecodeFileInfo(const QString& InfoStr, QString& Name, QString& Value, bool& Enabled) {
    // An empty entry (only a foreign file holds one) decodes as enabled with empty texts.
    Enabled = InfoStr.isEmpty() || InfoStr[0] != u'0';
    QString collected;
    // Starts at index 2 to skip the flag and its separator. Each further ';' makes the text before
    // it the Name. For example, "0;Site;A" gives Enabled false, Name "Site" and Value "A", while
    // "1;a;b;c" gives Name "b" and Value "c". Without a second ';' Name keeps its previous value.
    for (qsizetype i = 2; i < InfoStr.size(); ++i) {
        if (InfoStr[i] == u';') {
            Name = collected;
            collected.clear();
        } else {
            collected += InfoStr[i];
        }
    }
    Value = collected;
}

// ---- record copies ----

void TTarvo::CopyDeviceFields(const TTarvo& s) {
    // The logfiles, fLoadedFileCount, fChanged and the load handler are not copied, so the
    // record's downloads and unsaved state survive.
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
    // Identification, firmware version, sensor records and fPresstype are left alone; only fields
    // that EncodeParamStr sends are taken.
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
