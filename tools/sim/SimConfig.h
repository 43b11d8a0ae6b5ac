// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QIODevice>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>

// What the simulated instrument is and how it behaves. Every field has a sensible default,
// so an empty JSON object gives a logger instrument with firmware 1.05, one sensor and two
// small logfiles.

enum class TWaveform { Ramp, Sine, Noise, Steps };

struct TSimSensor {
    std::int32_t Serial = 5001;
    double PMIN = 0.0;
    double PMAX = 10.0;
    int Pressunit = 0;
    int Tempunit = 0;
    int Decplace = 2;
    int Presstype = 1;
    bool Active = true;
};

struct TSimLogfile {
    int Measurands = 2;        // 0 pressure, 1 temperature, 2 both interleaved
    int Samplerate = 3;        // the instrument's sample-rate code
    QDateTime Start;           // as the instrument's clock shows it (UTC fields)
    std::int64_t Length = 100; // samples (increments) in the file
    TWaveform Waveform = TWaveform::Sine;
    int Period = 50; // samples per period of the waveform
    // Left at -1 / NaN / null: taken from the instrument.
    int Pressunit = -1;
    int Presstype = -1;
    int Tempunit = -1;
    double PMIN = std::numeric_limits<double>::quiet_NaN();
    double PMAX = std::numeric_limits<double>::quiet_NaN();
    std::int64_t SensorSerial = -1;
    double UserFactor = std::numeric_limits<double>::quiet_NaN();
    QString UserUnit;
};

struct TSimFault {
    // Split: the reply goes out in two pieces, the second DelayMs after the first, as a
    // reply that straddles the program's time-out does.
    enum TKind { NoReply, Late, Bad, WrongLength, NonHex, Double, Esc, Unplug, Split };
    TKind Kind = NoReply;
    int Nth = 0;     // the n-th command (1-based, of all or of Command's kind); 0: every one
    QString Command; // commands that begin with this text; empty: any command
    int DelayMs = 0; // Late: reply delay; Esc: delay after the reply; Split: between pieces
    // WrongLength: reply length (default one less); NonHex: position; Split: characters in
    // the first piece (default half the line)
    int Length = -1;
    QString Text; // Bad: the reply (default "Bad command")
};

struct TSimConfig {
    QString DeviceId = QStringLiteral("TARVO P-LOG");
    QString Revision; // empty: made from Logger, MainVersion and MinorVersion
    bool Logger = true;
    int MainVersion = 1;
    int MinorVersion = 5;
    std::int32_t Serial = 1234567;
    double PMIN = 0.0;
    double PMAX = 10.0;
    int Presstype = 1;
    int Pressunit = 0;
    int Tempunit = 0;
    int Decimalplace = 2;
    int Damping = 0;
    int Samplerate = 3;
    int Sleeptimer = 0;
    QString UserUnit = QStringLiteral("m³/h"); // as the program shows it
    double UserFactor = 1.0;
    int Password = 0;
    QDateTime Clock; // invalid: the host's local time when the engine starts
    // Sized, not from a brace list: GCC 12 at -O3 takes the list's array for uninitialised.
    QList<TSimSensor> Sensors = QList<TSimSensor>(1);
    QList<TSimLogfile> Logfiles = QList<TSimLogfile>(2);
    int BlockSize = 256; // samples per memory block
    TWaveform LiveWaveform = TWaveform::Sine;
    int LivePeriodMs = 10000;
    bool Paced = false;   // answer at the line rate, 57600 baud, 10 bits a character
    int TurnaroundMs = 0; // between a command's end and its reply
    bool Logging = false; // the instrument is recording: "GDI" gets "ERLOG"
    QList<TSimFault> Faults;
    int EscAfterMs = -1;    // a spontaneous "ESC" line this long after the start
    int UnplugAfterMs = -1; // unplug this long after the start
    int ComNumber = 0;      // 0: the first free number from 200
    QString PortDir;        // empty: $TARVO_PORT_DIR, else the user's runtime folder

    // The revision text of GDI positions 13-22.
    QString RevisionText() const;
    // Firmware of 0.8 or older: decimal live values, DLM without acknowledgement.
    bool OldFirmware() const { return MainVersion == 0 && MinorVersion <= 8; }
};

// What a revision text tells: logger memory (third character "1") and the firmware version
// (from the fifth character, MAIN.MINOR). False, with the outputs untouched, when the
// version groups are not decimal numbers.
bool ParseRevision(const QString& Text, bool& Logger, int& MainVersion, int& MinorVersion);

// Reads a configuration; unknown keys are errors so that typing mistakes show. Keys not
// given keep the values of Config.
bool ReadSimConfig(const QJsonObject& Json, TSimConfig& Config, QString& Error);
// A file may hold comment lines that begin with "#".
bool ReadSimConfigFile(const QString& FileName, TSimConfig& Config, QString& Error);
// The same from an open device; FileName names it in the messages.
bool ReadSimConfigDevice(QIODevice& File, const QString& FileName, TSimConfig& Config,
                         QString& Error);
// "ramp", "sine", "noise", "steps".
bool ParseWaveform(const QString& Text, TWaveform& Waveform);
// A fault from its command-line form KIND:WHEN[:VALUE], WHEN a number (the n-th command)
// or a command name, for example "noreply:3", "late:GDI:1500", "bad:GSI", "unplug:5".
bool ParseFault(const QString& Text, TSimFault& Fault, QString& Error);
// The folder of virtual ports ($TARVO_PORT_DIR, else TarvoView/ports in the runtime folder).
QString SimPortFolder(const TSimConfig& Config);
