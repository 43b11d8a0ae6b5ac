// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <cmath>
#include <limits>

QString TSimConfig::RevisionText() const {
    if (!Revision.isEmpty()) return Revision;
    return QStringLiteral("SW%1 %2.%3")
        .arg(Logger ? '1' : '0')
        .arg(MainVersion)
        .arg(MinorVersion, 2, 10, QLatin1Char('0'));
}

// Checks the revision text from its fifth character on: each "." turns the digits gathered so far
// into Main, and the digits after the last "." become the minor version. For example, "SW1 1.05"
// gives Main 1 and Minor 5. With no "." at all, Main stays 0 and the whole group is the minor
// version.
bool ParseRevision(const QString& Text, bool& Logger, int& MainVersion, int& MinorVersion) {
    // The digits before the last "." are the main version, those after it the minor one.
    QString Group;
    int Main = 0;
    // Requiring more than four characters makes Text[2] readable and leaves at least one character
    // to check from index 4.
    bool Ok = Text.size() > 4;
    // Ok is overwritten by toInt at each ".", so an empty or non-decimal group before a dot stops
    // the loop and fails the parse.
    for (qsizetype i = 4; Ok && i < Text.size(); ++i) {
        if (Text[i] != QLatin1Char('.')) {
            Group += Text[i];
            continue;
        }
        Main = Group.toInt(&Ok);
        Group.clear();
    }
    // A trailing "." leaves Group empty, and toInt then reports failure, so "SW1 1." is rejected.
    const int Minor = Ok ? Group.toInt(&Ok) : 0;
    if (!Ok) return false;
    // The outputs are written only after every group has passed, so a false return leaves the
    // caller's values as they were.
    Logger = Text[2] == QLatin1Char('1');
    MainVersion = Main;
    MinorVersion = Minor;
    return true;
}

// The folder is chosen in a fixed order: the configured PortDir first, then TARVO_PORT_DIR, then
// TarvoView/ports under the runtime location. An empty string at either of the first two steps
// falls through to the next one.
QString SimPortFolder(const TSimConfig& Config) {
    if (!Config.PortDir.isEmpty()) return Config.PortDir;
    // The program looks in the same place: keep the two rules alike.
    const QString Override = qEnvironmentVariable("TARVO_PORT_DIR");
    if (!Override.isEmpty()) return Override;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/TarvoView/ports");
}

// The match ignores case because the text is lowercased first, so "SINE" is accepted. On an
// unknown name the function returns false and Waveform keeps its previous value.
bool ParseWaveform(const QString& Text, TWaveform& Waveform) {
    const QString T = Text.toLower();
    if (T == QLatin1String("ramp"))
        Waveform = TWaveform::Ramp;
    else if (T == QLatin1String("sine"))
        Waveform = TWaveform::Sine;
    else if (T == QLatin1String("noise"))
        Waveform = TWaveform::Noise;
    else if (T == QLatin1String("steps"))
        Waveform = TWaveform::Steps;
    else
        return false;
    return true;
}

namespace {

// The lookup is a case-insensitive search of a fixed table, so "LATE" and "late" both give Late.
// Kind is written only on a match, and the short names differ from the enum names: "length" gives
// WrongLength and "nonhex" gives NonHex.
bool ParseKind(const QString& Text, TSimFault::TKind& Kind) {
    static const struct {
        const char* Name;
        TSimFault::TKind Kind;
    } Kinds[] = {{"noreply", TSimFault::NoReply}, {"late", TSimFault::Late},
                 {"bad", TSimFault::Bad},         {"length", TSimFault::WrongLength},
                 {"nonhex", TSimFault::NonHex},   {"double", TSimFault::Double},
                 {"esc", TSimFault::Esc},         {"unplug", TSimFault::Unplug},
                 {"split", TSimFault::Split}};
    for (const auto& K : Kinds)
        if (Text.compare(QLatin1String(K.Name), Qt::CaseInsensitive) == 0) {
            Kind = K.Kind;
            return true;
        }
    return false;
}

// Any JSON value that is not a string reads as empty text, fails to parse and is reported with the
// same message.
bool ParseClock(const QJsonValue& Value, QDateTime& Clock, QString& Error) {
    const QDateTime Parsed = QDateTime::fromString(Value.toString(), Qt::ISODate);
    if (!Parsed.isValid()) {
        Error = QStringLiteral("not a date and time: %1").arg(Value.toString());
        return false;
    }
    // The instrument's clock has no time zone: keep its fields as they are.
    Clock = QDateTime(Parsed.date(), Parsed.time(), Qt::UTC);
    return true;
}

// Wraps one JSON object so that reads can be chained with &&. A missing key leaves the target
// untouched and returns true. A value of the wrong type sets Error, prefixed with fWhere, and
// returns false, so a chain stops at the first bad key.
class TReader {
public:
    TReader(const QJsonObject& Object, const QString& Where, QString& Error)
        : fObject(Object), fWhere(Where), fError(Error) {}

    // Any key outside the list fails, naming that key. The callers run this before any typed read,
    // so an unknown key is reported ahead of type errors.
    bool Known(const QStringList& Keys) {
        for (auto It = fObject.begin(); It != fObject.end(); ++It)
            if (!Keys.contains(It.key()))
                return Fail(QStringLiteral("unknown key \"%1\"").arg(It.key()));
        return true;
    }
    template <typename T> bool Int(const char* Key, T& Value) {
        const QJsonValue V = fObject.value(QLatin1String(Key));
        if (V.isUndefined()) return true;
        // Checked before the conversion: a number outside T would be undefined behaviour.
        const double D = V.toDouble();
        static_assert(std::numeric_limits<T>::is_signed, "signed fields only");
        // The upper bound is -min rather than max because -min is a power of two that a double
        // holds exactly, while int64 max rounds up to 2^63. For int32, 2147483648 is rejected, 3.5
        // fails the trunc test, and a string fails isDouble.
        if (!V.isDouble() || D != std::trunc(D) || D < double(std::numeric_limits<T>::min()) ||
            D >= -double(std::numeric_limits<T>::min()))
            return Fail(QStringLiteral("\"%1\" must be a whole number from %2 to %3")
                            .arg(QLatin1String(Key))
                            .arg(std::numeric_limits<T>::min())
                            .arg(std::numeric_limits<T>::max()));
        Value = T(D);
        return true;
    }
    bool Real(const char* Key, double& Value) {
        const QJsonValue V = fObject.value(QLatin1String(Key));
        if (V.isUndefined()) return true;
        if (!V.isDouble())
            return Fail(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(Key)));
        Value = V.toDouble();
        return true;
    }
    bool Bool(const char* Key, bool& Value) {
        const QJsonValue V = fObject.value(QLatin1String(Key));
        if (V.isUndefined()) return true;
        if (!V.isBool())
            return Fail(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(Key)));
        Value = V.toBool();
        return true;
    }
    bool Text(const char* Key, QString& Value) {
        const QJsonValue V = fObject.value(QLatin1String(Key));
        if (V.isUndefined()) return true;
        if (!V.isString())
            return Fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(Key)));
        Value = V.toString();
        return true;
    }
    // Missing keys pass. ParseClock writes its message into fError, and Fail then rewrites it with
    // the fWhere prefix, so the message reads like the other readers' messages.
    bool Clock(const char* Key, QDateTime& Value) {
        const QJsonValue V = fObject.value(QLatin1String(Key));
        return V.isUndefined() || ParseClock(V, Value, fError) || Fail(fError);
    }
    // A missing key or an empty string keeps the current waveform, and only a non-empty unknown
    // name is an error.
    bool Wave(const char* Key, TWaveform& Value) {
        QString T;
        if (!Text(Key, T)) return false;
        return T.isEmpty() || ParseWaveform(T, Value) ||
               Fail(QStringLiteral("unknown waveform \"%1\"").arg(T));
    }
    // Always returns false, so it can end an && chain or stand after || as the action taken when a
    // check fails.
    bool Fail(const QString& Message) {
        fError = fWhere.isEmpty() ? Message : fWhere + QStringLiteral(": ") + Message;
        return false;
    }

private:
    // A copy: callers pass temporaries such as Value.toObject(), which a reference would
    // outlive.
    QJsonObject fObject;
    // fWhere is a prefix such as "sensors[2]" or "firmware"; it is empty for the top level, and
    // then messages carry no prefix.
    QString fWhere;
    // fError refers to the caller's string, so a reader must not outlive the Error it was given.
    QString& fError;
};

// S arrives holding defaults (the caller sets Serial by position), and only the keys present
// overwrite them.
bool ReadSensor(const QJsonObject& Json, TSimSensor& S, const QString& Where, QString& Error) {
    TReader R(Json, Where, Error);
    return R.Known({"serial", "pmin", "pmax", "pressunit", "tempunit", "decplace", "presstype",
                    "active"}) &&
           R.Int("serial", S.Serial) && R.Real("pmin", S.PMIN) && R.Real("pmax", S.PMAX) &&
           R.Int("pressunit", S.Pressunit) && R.Int("tempunit", S.Tempunit) &&
           R.Int("decplace", S.Decplace) && R.Int("presstype", S.Presstype) &&
           R.Bool("active", S.Active);
}

// The length and period tests come after the reads, so they check the final values whether given
// or defaulted; by default Length is 100 and Period is 50.
bool ReadLogfile(const QJsonObject& Json, TSimLogfile& F, const QString& Where, QString& Error) {
    TReader R(Json, Where, Error);
    return R.Known({"measurands", "samplerate", "start", "length", "waveform", "period",
                    "pressunit", "presstype", "tempunit", "pmin", "pmax", "sensor_serial",
                    "user_factor", "user_unit"}) &&
           R.Int("measurands", F.Measurands) && R.Int("samplerate", F.Samplerate) &&
           R.Clock("start", F.Start) && R.Int("length", F.Length) &&
           R.Wave("waveform", F.Waveform) && R.Int("period", F.Period) &&
           R.Int("pressunit", F.Pressunit) && R.Int("presstype", F.Presstype) &&
           R.Int("tempunit", F.Tempunit) && R.Real("pmin", F.PMIN) && R.Real("pmax", F.PMAX) &&
           R.Int("sensor_serial", F.SensorSerial) && R.Real("user_factor", F.UserFactor) &&
           R.Text("user_unit", F.UserUnit) &&
           (F.Length >= 0 || R.Fail(QStringLiteral("\"length\" must not be negative"))) &&
           (F.Period > 0 || R.Fail(QStringLiteral("\"period\" must be positive")));
}

// Kind is read as plain text, so a fault without "kind" leaves it empty, ParseKind fails, and the
// error is "unknown fault """. This makes the key required in practice.
bool ReadFault(const QJsonObject& Json, TSimFault& F, const QString& Where, QString& Error) {
    TReader R(Json, Where, Error);
    QString Kind;
    if (!R.Known({"kind", "nth", "command", "delay_ms", "length", "text"}) ||
        !R.Text("kind", Kind) || !R.Int("nth", F.Nth) || !R.Text("command", F.Command) ||
        !R.Int("delay_ms", F.DelayMs) || !R.Int("length", F.Length) || !R.Text("text", F.Text))
        return false;
    return ParseKind(Kind, F.Kind) || R.Fail(QStringLiteral("unknown fault \"%1\"").arg(Kind));
}

} // namespace

// Splits the text at ":". For example, "late:GDI:1500" gives Kind Late, Command "GDI" and DelayMs
// 1500, and "noreply:3" gives Nth 3. A Bad reply text that contains ":" makes more than three
// parts and is rejected.
bool ParseFault(const QString& Text, TSimFault& Fault, QString& Error) {
    const QStringList Parts = Text.split(QLatin1Char(':'));
    // The fault is reset first so nothing from an earlier value carries over, although a later
    // failure can still leave it partly filled.
    Fault = TSimFault{};
    if (Parts.size() < 2 || Parts.size() > 3 || !ParseKind(Parts[0], Fault.Kind)) {
        Error = QStringLiteral("bad fault \"%1\" (KIND:WHEN[:VALUE])").arg(Text);
        return false;
    }
    bool IsNumber = false;
    const int Nth = Parts[1].toInt(&IsNumber);
    if (IsNumber)
        Fault.Nth = Nth;
    else if (Parts[1] != QLatin1String("*"))
        Fault.Command = Parts[1];
    if (Parts.size() == 3) {
        bool Ok = false;
        const int Value = Parts[2].toInt(&Ok);
        if (Fault.Kind == TSimFault::Bad && !Ok)
            Fault.Text = Parts[2];
        else if (!Ok) {
            Error = QStringLiteral("bad value in fault \"%1\"").arg(Text);
            return false;
        } else if (Fault.Kind == TSimFault::WrongLength || Fault.Kind == TSimFault::NonHex)
            Fault.Length = Value;
        else
            Fault.DelayMs = Value;
    }
    return true;
}

// Config is updated as each key is read, so on failure it may already hold some new values.
// Sensors and logfiles are replaced only when given, while faults are appended to those already in
// C.Faults.
bool ReadSimConfig(const QJsonObject& Json, TSimConfig& C, QString& Error) {
    TReader R(Json, QString(), Error);
    if (!R.Known({"device_id",    "revision",     "logger",          "firmware",      "serial",
                  "pmin",         "pmax",         "presstype",       "pressunit",     "tempunit",
                  "decimalplace", "damping",      "samplerate",      "sleeptimer",    "user_unit",
                  "user_factor",  "password",     "clock",           "sensors",       "logfiles",
                  "block_size",   "live",         "paced",           "turnaround_ms", "logging",
                  "faults",       "esc_after_ms", "unplug_after_ms", "com",           "port_dir"}))
        return false;
    if (!R.Text("device_id", C.DeviceId) || !R.Text("revision", C.Revision) ||
        !R.Bool("logger", C.Logger) || !R.Int("serial", C.Serial) || !R.Real("pmin", C.PMIN) ||
        !R.Real("pmax", C.PMAX) || !R.Int("presstype", C.Presstype) ||
        !R.Int("pressunit", C.Pressunit) || !R.Int("tempunit", C.Tempunit) ||
        !R.Int("decimalplace", C.Decimalplace) || !R.Int("damping", C.Damping) ||
        !R.Int("samplerate", C.Samplerate) || !R.Int("sleeptimer", C.Sleeptimer) ||
        !R.Text("user_unit", C.UserUnit) || !R.Real("user_factor", C.UserFactor) ||
        !R.Int("password", C.Password) || !R.Clock("clock", C.Clock) ||
        !R.Int("block_size", C.BlockSize) || !R.Bool("paced", C.Paced) ||
        !R.Int("turnaround_ms", C.TurnaroundMs) || !R.Bool("logging", C.Logging) ||
        !R.Int("esc_after_ms", C.EscAfterMs) || !R.Int("unplug_after_ms", C.UnplugAfterMs) ||
        !R.Int("com", C.ComNumber) || !R.Text("port_dir", C.PortDir))
        return false;
    // These range checks run after all scalar reads, so defaults and given values are tested
    // alike; a com of 0 passes.
    if (C.BlockSize < 1) return R.Fail(QStringLiteral("\"block_size\" must be positive"));
    if (C.ComNumber < 0 || C.ComNumber > 255)
        return R.Fail(QStringLiteral("\"com\" must be 1 to 255"));

    // A firmware text such as "1.05" gives main 1 and minor 5, while "1.2.3" has three parts,
    // leaves both flags false and fails. The object form can also set logger, and because it is
    // read later it overrides the top-level "logger".
    const QJsonValue Firmware = Json.value(QLatin1String("firmware"));
    if (Firmware.isString()) {
        const QStringList Parts = Firmware.toString().split(QLatin1Char('.'));
        bool Ok1 = false, Ok2 = false;
        if (Parts.size() == 2) {
            C.MainVersion = Parts[0].toInt(&Ok1);
            C.MinorVersion = Parts[1].toInt(&Ok2);
        }
        if (!Ok1 || !Ok2) return R.Fail(QStringLiteral("\"firmware\" must read MAIN.MINOR"));
    } else if (Firmware.isObject()) {
        TReader F(Firmware.toObject(), QStringLiteral("firmware"), Error);
        if (!F.Known({"main", "minor", "logger"}) || !F.Int("main", C.MainVersion) ||
            !F.Int("minor", C.MinorVersion) || !F.Bool("logger", C.Logger))
            return false;
    } else if (!Firmware.isUndefined()) {
        return R.Fail(QStringLiteral("\"firmware\" must be \"MAIN.MINOR\" or an object"));
    }

    const QJsonValue Sensors = Json.value(QLatin1String("sensors"));
    // A count is one byte of the instrument's replies; a larger one is a typing mistake.
    int Count = 0;
    // A count is read again through R.Int so that fractions and out-of-range numbers fail. The
    // count message then replaces R.Int's own message.
    if (Sensors.isDouble() && (!R.Int("sensors", Count) || Count < 0 || Count > 255))
        return R.Fail(QStringLiteral("\"sensors\" must count 0 to 255"));
    if (Sensors.isDouble()) {
        C.Sensors.clear();
        // A count of 3 gives serials 5001, 5002 and 5003; only the last one is active.
        for (int i = 0; i < Count; ++i) {
            TSimSensor S;
            S.Serial = 5001 + i;
            S.Active = i == Count - 1;
            C.Sensors << S;
        }
    } else if (Sensors.isArray()) {
        C.Sensors.clear();
        const QJsonArray List = Sensors.toArray();
        for (int i = 0; i < List.size(); ++i) {
            TSimSensor S;
            // A list entry gets a serial by its position unless it gives its own; an entry that is
            // not an object reads as an empty one, so it takes all defaults.
            S.Serial = 5001 + i;
            if (!ReadSensor(List[i].toObject(), S, QStringLiteral("sensors[%1]").arg(i), Error))
                return false;
            C.Sensors << S;
        }
    } else if (!Sensors.isUndefined()) {
        return R.Fail(QStringLiteral("\"sensors\" must be a count or a list"));
    }

    const QJsonValue Logfiles = Json.value(QLatin1String("logfiles"));
    if (Logfiles.isDouble() && (!R.Int("logfiles", Count) || Count < 0 || Count > 255))
        return R.Fail(QStringLiteral("\"logfiles\" must count 0 to 255"));
    if (Logfiles.isDouble()) {
        // A count gives that many default logfiles, which replace the current list.
        C.Logfiles = QList<TSimLogfile>(Count);
    } else if (Logfiles.isArray()) {
        C.Logfiles.clear();
        const QJsonArray List = Logfiles.toArray();
        for (int i = 0; i < List.size(); ++i) {
            TSimLogfile F;
            if (!ReadLogfile(List[i].toObject(), F, QStringLiteral("logfiles[%1]").arg(i), Error))
                return false;
            C.Logfiles << F;
        }
    } else if (!Logfiles.isUndefined()) {
        return R.Fail(QStringLiteral("\"logfiles\" must be a count or a list"));
    }

    const QJsonValue Live = Json.value(QLatin1String("live"));
    if (Live.isObject()) {
        TReader L(Live.toObject(), QStringLiteral("live"), Error);
        if (!L.Known({"waveform", "period_ms"}) || !L.Wave("waveform", C.LiveWaveform) ||
            !L.Int("period_ms", C.LivePeriodMs))
            return false;
        // The period is checked after reading, so a given 0 or a negative value fails with the
        // "live" prefix.
        if (C.LivePeriodMs <= 0) return L.Fail(QStringLiteral("\"period_ms\" must be positive"));
    } else if (!Live.isUndefined()) {
        return R.Fail(QStringLiteral("\"live\" must be an object"));
    }

    const QJsonValue Faults = Json.value(QLatin1String("faults"));
    if (Faults.isArray()) {
        const QJsonArray List = Faults.toArray();
        for (int i = 0; i < List.size(); ++i) {
            TSimFault F;
            if (!ReadFault(List[i].toObject(), F, QStringLiteral("faults[%1]").arg(i), Error))
                return false;
            C.Faults << F;
        }
    } else if (!Faults.isUndefined()) {
        return R.Fail(QStringLiteral("\"faults\" must be a list"));
    }
    return true;
}

bool ReadSimConfigFile(const QString& FileName, TSimConfig& Config, QString& Error) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("%1: %2").arg(FileName, File.errorString());
        return false;
    }
    return ReadSimConfigDevice(File, FileName, Config, Error);
}

// A comment line is replaced by an empty line rather than dropped, so the text handed to the
// parser keeps one line for each line of the file. Indented "#" lines count as comments because
// the line is trimmed first.
bool ReadSimConfigDevice(QIODevice& File, const QString& FileName, TSimConfig& Config,
                         QString& Error) {
    // Lines that begin with "#" are comments (JSON itself has none).
    QByteArray Json;
    while (!File.atEnd()) {
        const QByteArray Line = File.readLine();
        Json += Line.trimmed().startsWith('#') ? QByteArray("\n") : Line;
    }
    QJsonParseError ParseError;
    const QJsonDocument Doc = QJsonDocument::fromJson(Json, &ParseError);
    // A null document means a syntax error, and the parser's reason is reported; valid JSON that
    // is not an object, such as an array, gets "not an object" instead.
    if (!Doc.isObject()) {
        Error = QStringLiteral("%1: %2").arg(
            FileName, Doc.isNull() ? ParseError.errorString() : QStringLiteral("not an object"));
        return false;
    }
    if (!ReadSimConfig(Doc.object(), Config, Error)) {
        // Reader messages already carry their own prefix, so a full message reads "file:
        // sensors[1]: ...".
        Error = FileName + QStringLiteral(": ") + Error;
        return false;
    }
    return true;
}
