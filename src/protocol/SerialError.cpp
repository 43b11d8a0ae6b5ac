// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/SerialError.h"

namespace {
// One row per TSerialError, indexed by the code itself. Rows must stay in enumerator order, and
// SerialErrorCount must grow with the enum, or codes would get other codes' texts.
struct ErrorText {
    const char* name;
    const char* message;
};

// The instrument family's own texts, spelling included.
const ErrorText kErrors[SerialErrorCount] = {
    {"seNone", ""},
    {"seSomeError", "Error during serial data transfer"},
    {"seBadCommand", "Instrument sinals a bad comand error"},
    {"seBadID", "Bad instrument ID"},
    {"seBadSoftrev", "Bad software reference"},
    {"seInteger", "Error during integer conversion"},
    {"seFloat", "Error during floating point conversion"},
    {"seDatetime", "Error during date/time conversion"},
    {"seMeasure", "Bad measurement value"},
    {"seTxError", "Serial transmission error"},
    {"seLengthError", "Incorrect string length"},
    {"seListError", "Incorrect list length"},
    {"seLoggerActive", "Device logging mode active. Quit logging before connection"},
    {"sePresstype", "Unkown pressure type"},
    {"seRangeError", "Number out of range"},
    {"seSetParams", "Device refused parameter control string"},
    {"seComTimeout", "ERROR: Device is not responding.\r\n\r\n"
                     "- Make sure that the device is not in standby mode.\r\n"
                     "- Make sure you have chosen the right serial Interface.\r\n"
                     "- Check the wiring."},
    {"seComOpenError", "Error opening COM Port or COM Port already in use."},
    {"seNoCom", "No COM Port found. Device is not connected"},
    {"seInvalidChar", "Invalid Character in String"},
};
} // namespace

QString SerialErrorMessage(TSerialError Code) {
    // The enum's uint8_t can carry values past the table, for example 25. Such a code gets the
    // generic seSomeError text instead of a read past kErrors. seNone maps to its empty row.
    if (Code >= SerialErrorCount) return QStringLiteral("Error during serial data transfer");
    return QString::fromLatin1(kErrors[Code].message);
}

const char* SerialErrorName(TSerialError Code) {
    // The same bound as SerialErrorMessage, so an unknown code gives a fixed placeholder and never
    // reads outside kErrors.
    if (Code >= SerialErrorCount) return "se?";
    return kErrors[Code].name;
}
