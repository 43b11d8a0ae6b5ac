// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/TarvoTypes.h"

#include <QString>
#include <cstdint>
#include <vector>

class QIODevice;
class TLogfile;
class TTarvo;

// The .tvl container of an instrument record and its logfiles: version 2 written and read,
// version 1 read. Nothing here shows a message: failures come back with their text.

// How a container operation ended. On frOpenError the caller gets the system's reason for a
// message of its own, on frIoError the message to show.
enum TFileResult { frOk, frOpenError, frIoError };

// Header of a logfile in a version 1 file (56 bytes on disk).
struct TLogfileInfo {
    TDateTime Start = 0;
    std::uint8_t Samplerate = 0;
    std::int32_t Length = 0;
    std::uint8_t Presstype = 0;
    Extended PMIN = 0;
    Extended PMAX = 0;
    std::uint8_t Pressunit = 0;
};

// Writes a version 2 file of Tarvo through a temporary file: the old file stays intact on any
// failure, and the Changed flags are reset only when the file was saved. On frOpenError *Error
// is the system's reason; on frIoError the message "Error writing file " + Filename, with the
// reason on a line of its own when there is one.
TFileResult SaveToFile(TTarvo& Tarvo, int FileIndex, bool AllFiles, const QString& Filename,
                       QString* Error = nullptr);
// The same for the logfiles of the slots FileIndexes, in that order (at most 16).
TFileResult SaveToFile(TTarvo& Tarvo, const std::vector<int>& FileIndexes, const QString& Filename,
                       QString* Error = nullptr);
// Reads a version 1 or 2 file into Tarvo. A refused file leaves the record cleared (no
// logfiles, Changed false) with its instrument fields as they were before. On frOpenError
// *Error is the system's reason; on frIoError the message "Error reading file " + Filename.
TFileResult ReadFromFile(TTarvo& Tarvo, const QString& Filename, QString* Error = nullptr);

// As the file operations, on an open device. Writing never resets flags.
bool WriteToDevice(const TTarvo& Tarvo, QIODevice& Device, int FileIndex, bool AllFiles);
bool WriteToDevice(const TTarvo& Tarvo, QIODevice& Device, const std::vector<int>& FileIndexes);
bool ReadFromDevice(TTarvo& Tarvo, QIODevice& Device);
// Sets the header of slot Fileindex from a version 1 logfile header.
void SetLogfileRecord(TTarvo& Tarvo, std::uint8_t Fileindex, const TLogfileInfo& LogfileRecord);

// The version 2 logfile record. Both return false on an I/O failure or damaged input; a
// refused read leaves the logfile cleared.
bool WriteLogfile(const TLogfile& Logfile, QIODevice& Stream);
bool ReadLogfile(TLogfile& Logfile, QIODevice& Stream);
