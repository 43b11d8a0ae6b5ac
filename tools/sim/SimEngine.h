// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/SimConfig.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

// The COM number the program gives a real serial device ("ttyS0" or "/dev/ttyS0" is COM1,
// ttyUSB<k> COM<k+33>, ttyACM<k> COM<k+65>, k below 32); 0 for none.
int SimRealPortNumber(const QString& DeviceName);
// The machine's real serial ports: COM number to device path.
QMap<int, QString> SimRealPorts();

// A simulated instrument on a pseudo-terminal, served by a thread of its own. Start()
// opens the terminal in raw mode and registers it as the virtual port COM<n> (refused
// when a real port or another live entry has that number); Stop() (or
// the destructor) ends the thread and removes the entry. All public functions may be
// called from any thread.
class TSimEngine {
public:
    explicit TSimEngine(TSimConfig Config = {});
    ~TSimEngine();
    TSimEngine(const TSimEngine&) = delete;
    TSimEngine& operator=(const TSimEngine&) = delete;

    bool Start(QString* Error = nullptr);
    void Stop();

    QString DevicePath() const { return fDevicePath; } // "/dev/pts/3"
    QString EntryPath() const { return fEntryPath; }   // the virtual-port entry
    int ComNumber() const { return fComNumber; }
    QString ComName() const { return QStringLiteral("COM%1").arg(fComNumber); }

    // Pulls the plug now: the terminal closes and the entry goes.
    void Unplug();
    bool Unplugged() const { return fUnplugged; }
    // Sends a line on its own (the line end is added).
    void SendLine(const QByteArray& Line);
    void AddFault(const TSimFault& Fault);
    void ClearFaults();
    void SetPaced(bool Paced);
    void SetTurnaround(int Milliseconds);

    // What the instrument received, each command without its CR.
    QList<QByteArray> Commands() const;
    int CommandCount() const { return fCommandCount; }
    // Lines completely written to the terminal (replies and lines sent on their own).
    int LinesSent() const { return fLinesSent; }
    std::int64_t BytesReceived() const { return fBytesIn; }
    std::int64_t BytesSent() const { return fBytesOut; }

private:
    struct TLoop;
    void Run();
    void Wake();
    bool Register(QString& Error);
    void Unregister();

    TSimConfig fConfig;
    QString fDevicePath;
    QString fEntryPath;
    int fComNumber = 0;
    int fMaster = -1;
    int fSlave = -1; // held open so that the terminal lives between two clients
    int fWake[2] = {-1, -1};
    std::thread fThread;
    std::atomic<bool> fStop{false};
    std::atomic<bool> fUnplugRequest{false};
    std::atomic<bool> fUnplugged{false};
    std::atomic<bool> fRegistered{false};
    std::atomic<int> fCommandCount{0};
    std::atomic<int> fLinesSent{0};
    std::atomic<std::int64_t> fBytesIn{0};
    std::atomic<std::int64_t> fBytesOut{0};

    mutable std::mutex fMutex; // guards the members below
    QList<TSimFault> fFaults;
    QList<QByteArray> fCommands;
    QList<QByteArray> fOutgoing; // lines asked for by SendLine
    bool fPaced = false;
    int fTurnaroundMs = 0;
};
