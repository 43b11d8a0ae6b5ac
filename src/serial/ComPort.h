// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>
#include <memory>

class QSerialPort;

// Failure of the port component. Code is the component's error number, WinCode the
// platform's (errno or the Windows error), -1 when there is none. Reason, when given, names
// the failure as it happened (the call that failed and the system's words for it); the
// message is the reason then, else the code's text.
class EComPort : public std::exception {
public:
    EComPort(int Code, int WinCode = -1, const QString& Reason = QString());
    int Code() const { return fCode; }
    int WinCode() const { return fWinCode; }
    const QString& Message() const { return fMessage; }
    // The system's own words for the failure ("Permission denied"); empty when unknown.
    const QString& Reason() const { return fReason; }
    const char* what() const noexcept override { return fWhat.constData(); }

    // The component's text for a code ("Unable to open com port"); empty for unknown codes.
    static QString CodeText(int Code);

private:
    int fCode;
    int fWinCode;
    QString fMessage;
    QString fReason;
    QByteArray fWhat;
};

// Error numbers of the component.
enum : int {
    CError_OpenFailed = 1,
    CError_WriteFailed = 2,
    CError_ReadFailed = 3,
    CError_PurgeFailed = 5,
    CError_AsyncCheck = 6,
    CError_SetStateFailed = 7,
    CError_TimeoutsFailed = 8,
    CError_SetupComFailed = 9,
    CError_ClearComFailed = 10,
    CError_ConnChangeProp = 14,
    CError_HasLink = 20,
    CError_WaitFailed = 21,
    CError_NotOpen = 24,
};

// The serial device of one link: 57600 baud, 8 data bits, no parity, one stop bit, no
// handshake, LF as the event character. Every byte is one character (its low 8 bits when
// sending). Operations raise EComPort; the link functions turn that into results.
class TComPort {
public:
    static constexpr int BaudRate = 57600;
    static constexpr char EventChar = '\n';

    TComPort();
    ~TComPort(); // closes the device
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;

    // "COM" + number, or a device path. Refused (code 14) while connected.
    void SetPort(const QString& Port);
    const QString& Port() const { return fPort; }
    // The device that Open uses for Port ("/dev/ttyUSB0"); empty when the port is unknown.
    QString SystemLocation() const;

    void Open();  // nothing when connected; code 1 when the device cannot be opened
    void Close(); // nothing when not connected
    bool Connected() const;

    int InputCount(); // bytes received and not yet read
    void ClearBuffer(bool Input, bool Output);
    // Bytes written; fewer when the write time-out ran out (the rest is dropped then).
    int WriteStr(const QString& Str);
    int ReadStr(QString& Str, int Count); // up to Count waiting bytes
    // The write time-out for Count bytes: 100 ms per byte plus one second.
    static qint64 WriteTimeout(qint64 Count) { return 100 * Count + 1000; }
    // Waits until an event character is among the waiting input or Timeout ms pass; true
    // when it is there. A lost device raises code 21.
    bool WaitForEventChar(int Timeout);
    // Waits until no byte has arrived for Quiet ms, at most Limit ms in all; true when the
    // line went quiet. What arrived stays in the input. A lost device raises code 21.
    bool WaitForQuiet(int Quiet, int Limit);

    // A hang-up or read failure was reported by the device since it was opened: the other
    // end is gone, and the device must be closed before it spins the event loop.
    bool Lost() const { return fLost; }
    void SetLost() { fLost = true; }

    // The device itself, for the link's notifications (readyRead, errorOccurred); null while
    // not connected.
    QSerialPort* Device() const { return fDevice.get(); }

private:
    bool HungUp() const;
    // What a failed write or a lost device was, for the message of its exception.
    QString WriteFailure() const;
    QString LostReason() const;

    QString fPort;
    std::unique_ptr<QSerialPort> fDevice;
    bool fLost = false;
};
