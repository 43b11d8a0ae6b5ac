// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppSettings.h"

#include "protocol/Units.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>

// Native separators, so on Windows the path uses backslashes like any other path shown to the
// user.
QString DocumentsFolder() {
    return QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

namespace {
// One default name per information row. The constructor indexes it up to UserInfoRows, so its
// length must match that count.
const char* const DefaultNames[] = {"Serial No.", "Batch No.", "Job No.", "Inspector", "Comments"};

// The value is read as trimmed text in base 10: " 42 " reads 42, while "0x10", "abc" or "" give
// Default.
int ReadInt(const QSettings& s, const QString& Name, int Default) {
    const QVariant v = s.value(Name);
    if (!v.isValid()) return Default;
    bool ok = false;
    const int i = v.toString().trimmed().toInt(&ok, 10);
    return ok ? i : Default;
}
// Any non-zero integer is true, so "2" reads as on. A non-number such as "yes" gives Default.
bool ReadBool(const QSettings& s, const QString& Name, bool Default) {
    return ReadInt(s, Name, Default ? 1 : 0) != 0;
}
// A value that is present but empty stays empty. An empty stored LastSaveDir therefore gives "",
// not the documents folder.
QString ReadString(const QSettings& s, const QString& Name, const QString& Default) {
    const QVariant v = s.value(Name);
    return v.isValid() ? v.toString() : Default;
}
// A limit is a locale-free decimal; one that does not read as a finite number is unset.
void ReadLimit(const QSettings& s, const QString& Name, bool& Has, double& Value) {
    const QVariant v = s.value(Name);
    bool ok = false;
    // "1e3" reads as 1000. A missing key or text like "abc" leaves the limit unset, with Value 0.
    const double d = v.isValid() ? v.toString().trimmed().toDouble(&ok) : 0.0;
    Has = ok && std::isfinite(d);
    Value = Has ? d : 0.0;
}
void ReadLimits(const QSettings& s, const QString& Prefix, TLimits& L) {
    ReadLimit(s, Prefix + QStringLiteral("High"), L.HasHigh, L.High);
    ReadLimit(s, Prefix + QStringLiteral("Low"), L.HasLow, L.Low);
    // A high limit below the low one would put every value outside: neither holds.
    if (L.HasHigh && L.HasLow && L.High < L.Low) L = TLimits();
}
// Stored only while set, so that the store of a user who never sets one stays as it was.
void WriteLimit(QSettings& s, const QString& Name, bool Has, double Value) {
    if (Has)
        s.setValue(Name, QString::number(Value, 'g', QLocale::FloatingPointShortest));
    else
        s.remove(Name);
}
void WriteLimits(QSettings& s, const QString& Prefix, const TLimits& L) {
    WriteLimit(s, Prefix + QStringLiteral("High"), L.HasHigh, L.High);
    WriteLimit(s, Prefix + QStringLiteral("Low"), L.HasLow, L.Low);
}
// The number of a side that is not set is ignored, so two unset limits compare equal even if their
// values differ.
bool SameLimits(const TLimits& A, const TLimits& B) {
    return A.HasHigh == B.HasHigh && A.HasLow == B.HasLow && (!A.HasHigh || A.High == B.High) &&
           (!A.HasLow || A.Low == B.Low);
}
QString BoolStr(bool Value) {
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}
// One key per entry, "RecentFile0" the latest: each value a plain string like the others.
QString RecentKey(int Index) {
    return QStringLiteral("RecentFile%1").arg(Index);
}
// The form in which a file is listed: absolute, without "." and "..", native separators.
QString RecentForm(const QString& File) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(File).absoluteFilePath()));
}
} // namespace

// Each information row starts disabled, with its default name and the value "NA".
TAppSettings::TAppSettings() : LastDir(DocumentsFolder()) {
    for (int i = 0; i < UserInfoRows; ++i)
        UserInfo[std::size_t(i)] = {false, QString::fromLatin1(DefaultNames[i]),
                                    QStringLiteral("NA")};
}

std::unique_ptr<QSettings> TAppSettings::OpenStore() {
    // Organisation and application names select the current user's native store, which is the
    // registry on Windows.
    return std::make_unique<QSettings>(QStringLiteral("QUENOR"), QStringLiteral("TarvoView"));
}

bool TAppSettings::Load() {
    return Load(*OpenStore());
}

bool TAppSettings::Save() const {
    return Save(*OpenStore());
}

bool TAppSettings::Load(const QSettings& Store) {
    const bool readable = Store.status() == QSettings::NoError;
    QSettings empty(QString(), QSettings::IniFormat); // no file: every value is missing
    const QSettings& from = readable ? Store : empty;
    LastCom = ReadInt(from, QStringLiteral("LastComPort"), -1);
    LastDir = ReadString(from, QStringLiteral("LastSaveDir"), DocumentsFolder());
    MeasFreq = ReadInt(from, QStringLiteral("MeasFrequency"), 500);
    TempColor = ReadInt(from, QStringLiteral("TempColor"), 255);
    PressColor = ReadInt(from, QStringLiteral("PressColor"), 16711680);
    PrintResolution = ReadInt(from, QStringLiteral("PrintRes"), 25);
    // Only the stored code 1 gives a metafile. Any other number, or a missing value, gives a
    // bitmap.
    ClipboardFormat =
        ReadInt(from, QStringLiteral("ClipboardFormat"), 0) == 1 ? ptMetafile : ptBitmap;
    DoComLog = ReadBool(from, QStringLiteral("ComLog"), false);
    AutoReconnect = ReadBool(from, QStringLiteral("AutoReconnect"), true);
    SmoothScales = ReadBool(from, QStringLiteral("SmoothScales"), true);
    StatsLine = ReadBool(from, QStringLiteral("ChartStatsLine"), false);
    ReadLimits(from, QStringLiteral("ChartPressLimit"), PressLimits);
    ReadLimits(from, QStringLiteral("ChartTempLimit"), TempLimits);
    PressLimitUnit = ReadInt(from, QStringLiteral("ChartPressLimitUnit"), 0);
    // A unit code outside the pressure unit table falls back to the first unit, as does the
    // temperature code outside 0..2 below.
    if (PressLimitUnit < 0 || PressLimitUnit >= PressUnitCount) PressLimitUnit = 0;
    TempLimitUnit = ReadInt(from, QStringLiteral("ChartTempLimitUnit"), 0);
    if (TempLimitUnit < 0 || TempLimitUnit > 2) TempLimitUnit = 0;
    RememberDir = ReadBool(from, QStringLiteral("RememberDir"), true);
    AddUserInfo = ReadBool(from, QStringLiteral("AddUserInfo"), false);
    HoldTestEntries = ReadString(from, QStringLiteral("HoldTestEntries"), QString());
    RecentFiles.clear();
    // Reading stops at the first missing or empty key, so a gap hides the entries after it. A path
    // stored twice is listed once, in its first position.
    for (int i = 0; i < MaxRecentFiles; ++i) {
        const QString file = ReadString(from, RecentKey(i), QString());
        if (file.isEmpty()) break;
        if (!RecentFiles.contains(file)) RecentFiles << file;
    }
    if (!readable) return false;
    for (int i = 0; i < UserInfoRows; ++i) {
        TUserInfoRow& row = UserInfo[std::size_t(i)];
        // The rows are read from Store itself, which is known to be readable here. A disabled row
        // keeps the name and value it already had in memory.
        row.Enabled = ReadBool(Store, QStringLiteral("UserEnabled%1").arg(i), false);
        if (!row.Enabled) continue;
        // An entry stored by an earlier version may hold a ";", which would split it in each
        // logfile: it reads as ",".
        row.Name =
            ReadString(Store, QStringLiteral("UserName%1").arg(i), QStringLiteral("Name%1").arg(i))
                .replace(u';', u',');
        row.Value = ReadString(Store, QStringLiteral("UserValue%1").arg(i),
                               QStringLiteral("Value%1").arg(i))
                        .replace(u';', u',');
    }
    return true;
}

bool TAppSettings::Save(QSettings& Store) const {
    // This check comes before any write, so a store that cannot be written is left untouched.
    if (Store.status() != QSettings::NoError || !Store.isWritable()) return false;
    Store.setValue(QStringLiteral("LastComPort"), QString::number(LastCom));
    Store.setValue(QStringLiteral("LastSaveDir"), LastDir);
    Store.setValue(QStringLiteral("MeasFrequency"), QString::number(MeasFreq));
    Store.setValue(QStringLiteral("TempColor"), QString::number(TempColor));
    Store.setValue(QStringLiteral("PressColor"), QString::number(PressColor));
    Store.setValue(QStringLiteral("PrintRes"), QString::number(PrintResolution));
    Store.setValue(QStringLiteral("ClipboardFormat"), QString::number(int(ClipboardFormat)));
    Store.setValue(QStringLiteral("ComLog"), BoolStr(DoComLog));
    Store.setValue(QStringLiteral("AutoReconnect"), BoolStr(AutoReconnect));
    Store.setValue(QStringLiteral("SmoothScales"), BoolStr(SmoothScales));
    // Stored only while on, so that the store of a user who never turns it on stays as it was.
    if (StatsLine)
        Store.setValue(QStringLiteral("ChartStatsLine"), BoolStr(StatsLine));
    else
        Store.remove(QStringLiteral("ChartStatsLine"));
    WriteLimits(Store, QStringLiteral("ChartPressLimit"), PressLimits);
    WriteLimits(Store, QStringLiteral("ChartTempLimit"), TempLimits);
    // A unit is stored only while its limits have at least one side set; otherwise its key is
    // removed along with the limits.
    const auto unit = [&Store](const QString& Key, const TLimits& L, int Code) {
        if (L.HasHigh || L.HasLow)
            Store.setValue(Key, QString::number(Code));
        else
            Store.remove(Key);
    };
    unit(QStringLiteral("ChartPressLimitUnit"), PressLimits, PressLimitUnit);
    unit(QStringLiteral("ChartTempLimitUnit"), TempLimits, TempLimitUnit);
    Store.setValue(QStringLiteral("RememberDir"), BoolStr(RememberDir));
    Store.setValue(QStringLiteral("AddUserInfo"), BoolStr(AddUserInfo));
    // Keys beyond the current list are removed. Without this, a shrunken list would leave stale
    // entries for Load to read back.
    for (int i = 0; i < MaxRecentFiles; ++i) {
        if (i < RecentFiles.size())
            Store.setValue(RecentKey(i), RecentFiles[i]);
        else
            Store.remove(RecentKey(i));
    }
    // Like the statistics line: a store of a user who never opened the panel stays as it was.
    if (!HoldTestEntries.isEmpty())
        Store.setValue(QStringLiteral("HoldTestEntries"), HoldTestEntries);
    if (AddUserInfo) {
        for (int i = 0; i < UserInfoRows; ++i) {
            const TUserInfoRow& row = UserInfo[std::size_t(i)];
            // The enabled flag is written for disabled rows too, so Load sees them as off, while
            // their stored name and value stay in the store.
            Store.setValue(QStringLiteral("UserEnabled%1").arg(i), BoolStr(row.Enabled));
            if (row.Enabled) {
                Store.setValue(QStringLiteral("UserName%1").arg(i), row.Name);
                Store.setValue(QStringLiteral("UserValue%1").arg(i), row.Value);
            }
        }
    }
    // sync writes the store out, and the status after it reports whether that write failed.
    Store.sync();
    return Store.status() == QSettings::NoError;
}

void TAppSettings::AddRecentFile(const QString& File) {
    if (File.isEmpty()) return;
    // Stored in its normalised form, so "./a/../b.tvl" with /home/u as the current folder becomes
    // /home/u/b.tvl and matches an earlier entry for the same file.
    const QString file = RecentForm(File);
    RecentFiles.removeAll(file);
    RecentFiles.prepend(file);
    while (RecentFiles.size() > MaxRecentFiles)
        RecentFiles.removeLast();
}

void TAppSettings::RemoveRecentFile(const QString& File) {
    // Both the given text and its normalised form are removed, since entries read from the store
    // need not be normalised.
    RecentFiles.removeAll(File);
    RecentFiles.removeAll(RecentForm(File));
}

QString TAppSettings::UserInfoLine(int Index) const {
    if (Index < 0 || Index >= UserInfoRows) return QString();
    const TUserInfoRow& row = UserInfo[std::size_t(Index)];
    if (row.Enabled) return QStringLiteral("1;") + row.Name + u';' + row.Value;
    // A disabled row is written with fixed placeholder words, not with the name and value it
    // keeps.
    return QStringLiteral("0;Name;Value");
}

// RecentFiles and HoldTestEntries are not taken back either.
void TAppSettings::RestoreFrom(const TAppSettings& Snapshot) {
    TempColor = Snapshot.TempColor;
    PressColor = Snapshot.PressColor;
    SmoothScales = Snapshot.SmoothScales;
    StatsLine = Snapshot.StatsLine;
    PressLimits = Snapshot.PressLimits;
    TempLimits = Snapshot.TempLimits;
    PressLimitUnit = Snapshot.PressLimitUnit;
    TempLimitUnit = Snapshot.TempLimitUnit;
    PrintResolution = Snapshot.PrintResolution;
    DoComLog = Snapshot.DoComLog;
    AutoReconnect = Snapshot.AutoReconnect;
    RememberDir = Snapshot.RememberDir;
    AddUserInfo = Snapshot.AddUserInfo;
    ClipboardFormat = Snapshot.ClipboardFormat;
}

// Every field is compared, including those RestoreFrom leaves alone. Limits are compared through
// SameLimits, so the number of an unset side does not matter.
bool TAppSettings::operator==(const TAppSettings& Other) const {
    return LastCom == Other.LastCom && LastDir == Other.LastDir && MeasFreq == Other.MeasFreq &&
           TempColor == Other.TempColor && PressColor == Other.PressColor &&
           SmoothScales == Other.SmoothScales && StatsLine == Other.StatsLine &&
           SameLimits(PressLimits, Other.PressLimits) && SameLimits(TempLimits, Other.TempLimits) &&
           PressLimitUnit == Other.PressLimitUnit && TempLimitUnit == Other.TempLimitUnit &&
           PrintResolution == Other.PrintResolution && DoComLog == Other.DoComLog &&
           AutoReconnect == Other.AutoReconnect && RememberDir == Other.RememberDir &&
           AddUserInfo == Other.AddUserInfo && ClipboardFormat == Other.ClipboardFormat &&
           UserInfo == Other.UserInfo && RecentFiles == Other.RecentFiles &&
           HoldTestEntries == Other.HoldTestEntries;
}
