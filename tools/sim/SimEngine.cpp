// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimEngine.h"

#include "sim/SimInstrument.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <set>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;
using TTime = TClock::time_point;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// One character on the line: 10 bits at 57600 baud.
constexpr auto CharTime = std::chrono::nanoseconds(1000000000LL * 10 / 57600);
// Paced output goes out in pieces this long, each when its last byte would have arrived.
constexpr int PaceChunk = 16;

// Closes the descriptor only if it is open and always leaves it at -1, so a second call, or a call
// on a descriptor that was never opened, does nothing. Start's failure path, Stop and the unplug
// path at the end of Run all rely on this.
void CloseFd(int& Fd) {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
}

} // namespace

// Paced, turnaround and faults are copied into members that the mutex guards, so other threads can
// change them while Run is going. The thread reads fConfig itself without the lock.
TSimEngine::TSimEngine(TSimConfig Config) : fConfig(std::move(Config)) {
    fPaced = fConfig.Paced;
    fTurnaroundMs = fConfig.TurnaroundMs;
    fFaults = fConfig.Faults;
}

// Stops the thread and removes the port entry, so an engine that goes out of scope leaves no link
// behind.
TSimEngine::~TSimEngine() {
    Stop();
}

// Example: "ttyUSB3" gives 3 + 33 = 36, "/dev/ttyS0" gives 1, "ttyACM31" gives 96, and "ttyS32"
// gives 0. The three kinds therefore fill COM1–32, COM33–64 and COM65–96 without overlapping.
int SimRealPortNumber(const QString& DeviceName) {
    // The pattern is built once and shared across calls. \d{1,2} keeps three-digit names from
    // matching.
    static const QRegularExpression Pattern(QStringLiteral("^(?:/dev/)?tty(S|USB|ACM)(\\d{1,2})$"));
    const QRegularExpressionMatch Match = Pattern.match(DeviceName);
    if (!Match.hasMatch()) return 0;
    const int k = Match.captured(2).toInt();
    if (k >= 32) return 0;
    const QString Kind = Match.captured(1);
    return k + (Kind == QLatin1String("S") ? 1 : Kind == QLatin1String("USB") ? 33 : 65);
}

// Ports whose names give 0 are left out, because 0 is false in the if.
QMap<int, QString> SimRealPorts() {
    QMap<int, QString> Result;
    for (const QSerialPortInfo& Info : QSerialPortInfo::availablePorts())
        if (const int Number = SimRealPortNumber(Info.portName()))
            Result.insert(Number, Info.systemLocation());
    return Result;
}

// Creates a symbolic link named COM<n> in the port folder that points at the pseudo-terminal.
// fDevicePath must already be set, so Start calls this only after the terminal is named.
bool TSimEngine::Register(QString& Error) {
    const QString Folder = SimPortFolder(fConfig);
    // The program opens the real port of a number, never a virtual entry beside it.
    const QMap<int, QString> Real = SimRealPorts();
    if (fConfig.ComNumber && Real.contains(fConfig.ComNumber)) {
        Error = QStringLiteral("COM%1 is in use by the serial port %2")
                    .arg(fConfig.ComNumber)
                    .arg(Real.value(fConfig.ComNumber));
        return false;
    }
    if (!QDir().mkpath(Folder)) {
        Error = QStringLiteral("cannot create %1").arg(Folder);
        return false;
    }
    const QByteArray Target = fDevicePath.toLocal8Bit();
    // With ComNumber 7, only COM7 is tried. With ComNumber 0, COM200 to COM255 are tried in order
    // and the first free one is taken.
    const int First = fConfig.ComNumber ? fConfig.ComNumber : 200;
    const int Last = fConfig.ComNumber ? fConfig.ComNumber : 255;
    for (int n = First; n <= Last; ++n) {
        if (Real.contains(n)) continue;
        const QString Entry = Folder + QStringLiteral("/COM%1").arg(n);
        const QByteArray Path = Entry.toLocal8Bit();
        // There are at most two tries per number: the first symlink, and one more after a dead
        // entry is removed. Any other error, or an entry that is still live, moves on to the next
        // number.
        for (int Attempt = 0; Attempt < 2; ++Attempt) {
            if (::symlink(Target.constData(), Path.constData()) == 0) {
                fEntryPath = Entry;
                fComNumber = n;
                fRegistered = true;
                return true;
            }
            if (errno != EEXIST) break;
            // An entry whose terminal is gone was left by a simulator that died: reuse it.
            const QFileInfo Info(Entry);
            // QFileInfo::exists follows the link, so it is false only when the link's target is
            // gone. A regular file, or a link to a terminal that still exists, is left alone.
            if (!Info.isSymLink() || Info.exists() || ::unlink(Path.constData()) != 0) break;
        }
    }
    Error = fConfig.ComNumber
                ? QStringLiteral("COM%1 is in use in %2").arg(fConfig.ComNumber).arg(Folder)
                : QStringLiteral("no free port number in %1").arg(Folder);
    return false;
}

// exchange makes the removal happen at most once, even though both Stop and the thread's unplug
// path call this. An entry that now points somewhere else is left alone.
void TSimEngine::Unregister() {
    if (!fRegistered.exchange(false)) return;
    // Remove the entry only while it still leads to our terminal.
    const QFileInfo Info(fEntryPath);
    if (Info.isSymLink() && Info.symLinkTarget() == fDevicePath)
        ::unlink(fEntryPath.toLocal8Bit().constData());
}

// The steps run in a fixed order: master, grant and unlock, name, slave and its line settings,
// non-blocking master, wake pipe, registration, thread. Fail closes whatever is open and resets it
// to -1, so a failed Start can be tried again.
bool TSimEngine::Start(QString* Error) {
    QString Message;
    auto Fail = [&](const QString& Text) {
        Message = Text;
        CloseFd(fSlave);
        CloseFd(fMaster);
        CloseFd(fWake[0]);
        CloseFd(fWake[1]);
        if (Error) *Error = Message;
        return false;
    };
    if (fThread.joinable()) return Fail(QStringLiteral("already started"));
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    fMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fMaster < 0 || ::grantpt(fMaster) != 0 || ::unlockpt(fMaster) != 0)
        return Fail(
            QStringLiteral("no pseudo-terminal: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    char Name[128];
    // ptsname_r writes into the local buffer rather than a shared static one, so engines starting
    // on several threads do not clash.
    if (::ptsname_r(fMaster, Name, sizeof Name) != 0)
        return Fail(QStringLiteral("no terminal name"));
    fDevicePath = QString::fromLocal8Bit(Name);
    fSlave = ::open(Name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fSlave < 0) return Fail(QStringLiteral("cannot open %1").arg(fDevicePath));
    termios Settings;
    if (::tcgetattr(fSlave, &Settings) != 0)
        return Fail(QStringLiteral("cannot read the line settings"));
    ::cfmakeraw(&Settings);
    ::cfsetispeed(&Settings, B57600);
    ::cfsetospeed(&Settings, B57600);
    if (::tcsetattr(fSlave, TCSANOW, &Settings) != 0)
        return Fail(QStringLiteral("cannot set raw mode"));
    ::fcntl(fMaster, F_SETFL, ::fcntl(fMaster, F_GETFL) | O_NONBLOCK);
    // Both ends are non-blocking. Wake never blocks on a full pipe, and Run's drain loop stops
    // once the pipe is empty.
    if (::pipe2(fWake, O_CLOEXEC | O_NONBLOCK) != 0) return Fail(QStringLiteral("no pipe"));
    QString RegisterError;
    // Registration comes last, so the COM entry appears only once the terminal is fully set up,
    // and earlier failures leave no entry behind.
    if (!Register(RegisterError)) return Fail(RegisterError);
    // Reset so that an engine that was stopped can be started again.
    fStop = false;
    fThread = std::thread([this] { Run(); });
    return true;
}

// Setting fStop and then calling Wake makes ppoll return at once instead of waiting out its
// timeout. Joining before closing means the thread never touches a closed descriptor. Every step
// checks its own state, so repeated calls, or a call without Start, are harmless.
void TSimEngine::Stop() {
    if (fThread.joinable()) {
        fStop = true;
        Wake();
        fThread.join();
    }
    Unregister();
    CloseFd(fSlave);
    CloseFd(fMaster);
    CloseFd(fWake[0]);
    CloseFd(fWake[1]);
}

void TSimEngine::Wake() {
    if (fWake[1] >= 0) {
        const char C = 1;
        // If the pipe is full the write fails with EAGAIN, which is fine: a wake-up is already
        // pending.
        [[maybe_unused]] const ssize_t Written = ::write(fWake[1], &C, 1);
    }
}

void TSimEngine::Unplug() {
    // Run checks this flag at the top of its next pass and then ends as if the plug had been
    // pulled.
    fUnplugRequest = true;
    Wake();
}

void TSimEngine::SendLine(const QByteArray& Line) {
    {
        std::lock_guard<std::mutex> Lock(fMutex);
        // Run swaps this queue out and schedules each line with CRLF added, due at that pass's
        // time.
        fOutgoing << Line;
    }
    Wake();
}

void TSimEngine::AddFault(const TSimFault& Fault) {
    std::lock_guard<std::mutex> Lock(fMutex);
    // Takes effect from the next command, because HandleCommand reads fFaults under this mutex for
    // each command.
    fFaults << Fault;
}

void TSimEngine::ClearFaults() {
    std::lock_guard<std::mutex> Lock(fMutex);
    fFaults.clear();
}

void TSimEngine::SetPaced(bool Paced) {
    std::lock_guard<std::mutex> Lock(fMutex);
    fPaced = Paced;
}

void TSimEngine::SetTurnaround(int Milliseconds) {
    std::lock_guard<std::mutex> Lock(fMutex);
    fTurnaroundMs = Milliseconds;
}

QList<QByteArray> TSimEngine::Commands() const {
    std::lock_guard<std::mutex> Lock(fMutex);
    return fCommands;
}

// Each pass checks stop and the timers, schedules queued lines, writes output that is due, waits
// in ppoll, and then splits input into commands at CR. The instrument lives only on this thread.
// Its clock is the number of milliseconds since Started.
void TSimEngine::Run() {
    TSimInstrument Instrument(fConfig);
    const TTime Started = TClock::now();
    auto Elapsed = [&](TTime T) {
        return std::int64_t(std::chrono::duration_cast<milliseconds>(T - Started).count());
    };
    // Output waiting for its time; pieces of equal time keep their order. A piece that
    // ends a line counts as a sent line once it is out.
    struct TPiece {
        QByteArray Data;
        int Lines; // lines that end in this piece
    };
    // Keyed by due time. emplace puts equal keys after existing ones, which is what keeps pieces
    // due together in order.
    std::multimap<TTime, TPiece> Pending;
    TTime LineFree = Started; // when the line to the program is free again (paced)
    QByteArray Input;
    // Counts how many received commands have started with each fault's command text; the Nth test
    // uses this count.
    std::map<QString, int> KindCounts;
    bool EscSent = false;
    auto PacedNow = [this] {
        std::lock_guard<std::mutex> Lock(fMutex);
        return fPaced;
    };
    bool Unplug = false;

    // Unpaced data is a single piece, counted as one line. Paced data starts at the later of
    // Earliest and LineFree, in pieces of 16 bytes. Example: 20 bytes from B give one piece due at
    // B + 16·173611 ns and a last piece due at B + 20·173611 ns, about 3.47 ms, which counts the
    // line. LineFree then moves to B + 20·173611 ns.
    auto Schedule = [&](QByteArray Data, TTime Earliest, bool Paced) {
        if (!Paced) {
            Pending.emplace(Earliest, TPiece{std::move(Data), 1});
            return;
        }
        const TTime Begin = std::max(Earliest, LineFree);
        for (qsizetype Done = 0; Done < Data.size(); Done += PaceChunk) {
            const qsizetype Size = std::min<qsizetype>(PaceChunk, Data.size() - Done);
            const bool Last = Done + Size == Data.size();
            Pending.emplace(Begin + CharTime * (Done + Size),
                            TPiece{Data.mid(Done, Size), Last ? 1 : 0});
        }
        LineFree = Begin + CharTime * Data.size();
    };

    auto HandleCommand = [&](const QByteArray& Command, TTime Arrived) {
        // Every command is counted, including those that a fault swallows.
        const int Number = ++fCommandCount;
        bool Paced;
        int Turnaround;
        QList<TSimFault> Matching;
        {
            std::lock_guard<std::mutex> Lock(fMutex);
            fCommands << Command;
            Paced = fPaced;
            Turnaround = fTurnaroundMs;
            for (const TSimFault& F : std::as_const(fFaults)) {
                // A fault with an empty Command matches every command and counts it with the
                // overall number. A named fault counts only commands that start with its text. Nth
                // 0 matches every time. Example: {Command "GNP", Nth 3} fires on the third GNP,
                // whatever came in between.
                if (!F.Command.isEmpty() && !Command.startsWith(F.Command.toLatin1())) continue;
                const int Count = F.Command.isEmpty() ? Number : KindCounts[F.Command] + 1;
                if (F.Nth == 0 || F.Nth == Count) Matching << F;
            }
            // Several faults may name one kind: each command counts once for it.
            std::set<QString> Kinds;
            for (const TSimFault& F : std::as_const(fFaults))
                if (!F.Command.isEmpty() && Command.startsWith(F.Command.toLatin1()))
                    Kinds.insert(F.Command);
            for (const QString& Kind : Kinds)
                ++KindCounts[Kind];
        }
        // Example: a paced "GNP" also waits 4·173611 ns, about 0.69 ms, for its three bytes plus
        // the CR.
        TTime Earliest = Arrived + milliseconds(Turnaround);
        if (Paced) // the command itself took its time on the line
            Earliest += CharTime * (Command.size() + 1);
        // These faults act before the instrument sees the command, so its state, such as a file
        // position, does not change. The Unplug flag is checked after each CR and at the top of
        // the loop.
        for (const TSimFault& F : std::as_const(Matching)) {
            if (F.Kind == TSimFault::Unplug) {
                Unplug = true;
                return;
            }
            if (F.Kind == TSimFault::NoReply) return; // the instrument never heard it
        }
        TSimInstrument::TReply Reply;
        bool Rejected = false;
        // The instrument is not asked, so its state stays as it was. If several Bad faults match,
        // the last one's text wins.
        for (const TSimFault& F : std::as_const(Matching))
            if (F.Kind == TSimFault::Bad) {
                Reply = {true, F.Text.isEmpty() ? QByteArray("Bad command") : F.Text.toLatin1()};
                Rejected = true;
            }
        if (!Rejected) Reply = Instrument.Handle(Command, Elapsed(Arrived));
        // Nothing is written for commands that get no answer, such as ESC, and the faults below,
        // Esc included, do not apply to them.
        if (!Reply.Answer) return;
        QByteArray Line = Reply.Line;
        QByteArray After;
        int EscDelay = -1;
        int SplitAt = -1, SplitDelay = 0;
        // Faults are applied in list order, each working on the Line left by the ones before it.
        // WrongLength on "ACKSDP" gives "ACKSD" with Length -1 and "ACKSDP00" with Length 8.
        // NonHex on "1234" gives "123G" with Length 0 and "1G34" with Length 2, and leaves the
        // line unchanged when the position is out of range. Double copies the reply as the
        // instrument gave it.
        for (const TSimFault& F : std::as_const(Matching)) {
            switch (F.Kind) {
            case TSimFault::Late:
                Earliest += milliseconds(F.DelayMs);
                break;
            case TSimFault::WrongLength: {
                const qsizetype Length =
                    F.Length >= 0 ? F.Length : std::max<qsizetype>(0, Line.size() - 1);
                Line = Length <= Line.size() ? Line.left(Length) : Line.leftJustified(Length, '0');
                break;
            }
            case TSimFault::NonHex: {
                const qsizetype Position = F.Length > 0 ? F.Length : Line.size();
                if (Position >= 1 && Position <= Line.size()) Line[Position - 1] = 'G';
                break;
            }
            case TSimFault::Double:
                After = Reply.Line;
                break;
            case TSimFault::Esc:
                EscDelay = F.DelayMs;
                break;
            case TSimFault::Split:
                SplitAt = F.Length >= 0 ? F.Length : int(Line.size() / 2);
                SplitDelay = F.DelayMs;
                break;
            default:
                break;
            }
        }
        QByteArray Data = Line + "\r\n";
        if (!After.isEmpty()) { // both lines in one write: the program reads them together
            Pending.emplace(Earliest, TPiece{Data + After + "\r\n", 2});
        } else if (SplitAt >= 0) {
            // The split point is measured on the data including CRLF. Example: "ABCDEF" splits at
            // 3 into "ABC" now and "DEF\r\n" after SplitDelay ms; only the second piece counts the
            // line. Both this path and Double bypass pacing and leave LineFree unchanged.
            const qsizetype At = std::min<qsizetype>(SplitAt, Data.size());
            Pending.emplace(Earliest, TPiece{Data.left(At), 0});
            Pending.emplace(Earliest + milliseconds(SplitDelay), TPiece{Data.mid(At), 1});
        } else {
            Schedule(Data, Earliest, Paced);
        }
        if (EscDelay >= 0)
            Schedule("ESC\r\n", std::max(Earliest, LineFree) + milliseconds(EscDelay), Paced);
    };

    while (!fStop) {
        if (fUnplugRequest || Unplug) break;
        TTime Now = TClock::now();
        // A negative value turns the timed pull off; so does a negative EscAfterMs for the
        // one-time ESC below.
        if (fConfig.UnplugAfterMs >= 0 && Now >= Started + milliseconds(fConfig.UnplugAfterMs))
            break;
        if (fConfig.EscAfterMs >= 0 && !EscSent &&
            Now >= Started + milliseconds(fConfig.EscAfterMs)) {
            EscSent = true;
            Schedule("ESC\r\n", Now, PacedNow());
        }
        {
            QList<QByteArray> Lines;
            {
                std::lock_guard<std::mutex> Lock(fMutex);
                // Swapping under the lock keeps SendLine callers waiting only for the swap, not
                // for the scheduling.
                Lines.swap(fOutgoing);
            }
            for (const QByteArray& Line : std::as_const(Lines))
                Schedule(Line + "\r\n", Now, PacedNow());
        }
        // Write what is due.
        bool Blocked = false;
        // Pieces are written in due order. On EAGAIN or a short write, the rest stays at the head
        // with its old due time, so it still goes first. A piece's lines count only once it has
        // been written whole.
        while (!Pending.empty() && Pending.begin()->first <= Now) {
            TPiece& Piece = Pending.begin()->second;
            const ssize_t Written =
                ::write(fMaster, Piece.Data.constData(), size_t(Piece.Data.size()));
            if (Written < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    Blocked = true;
                    break;
                }
                // Any error other than EAGAIN or EINTR ends the loop and takes the unplug path
                // below.
                Unplug = true; // the terminal is broken: behave as pulled
                break;
            }
            fBytesOut += Written;
            if (Written < Piece.Data.size()) {
                Piece.Data.remove(0, Written);
                Blocked = true;
                break;
            }
            fLinesSent += Piece.Lines;
            Pending.erase(Pending.begin());
        }
        if (Unplug) break;

        // Sleep until input, a wake-up, the next due output or the next timed event.
        TTime Next = TTime::max();
        // While blocked, the head's time is already past and would make the timeout zero and spin
        // the loop. POLLOUT wakes it instead.
        if (!Pending.empty() && !Blocked) Next = Pending.begin()->first;
        if (fConfig.UnplugAfterMs >= 0)
            Next = std::min(Next, Started + milliseconds(fConfig.UnplugAfterMs));
        if (fConfig.EscAfterMs >= 0 && !EscSent)
            Next = std::min(Next, Started + milliseconds(fConfig.EscAfterMs));
        pollfd Fds[2] = {{fMaster, short(POLLIN | (Blocked ? POLLOUT : 0)), 0},
                         {fWake[0], POLLIN, 0}};
        timespec Timeout{};
        timespec* TimeoutPtr = nullptr;
        // With nothing timed, ppoll waits without a limit for input or a wake-up. A deadline in
        // the past is clamped to a zero wait.
        if (Next != TTime::max()) {
            const auto Wait = std::max<std::int64_t>(
                0,
                std::chrono::duration_cast<std::chrono::nanoseconds>(Next - TClock::now()).count());
            Timeout.tv_sec = time_t(Wait / 1000000000);
            Timeout.tv_nsec = long(Wait % 1000000000);
            TimeoutPtr = &Timeout;
        }
        if (::ppoll(Fds, 2, TimeoutPtr, nullptr) < 0 && errno != EINTR) break;
        if (Fds[1].revents & POLLIN) {
            char Drain[64];
            // Every pending wake byte is drained, so several Wake calls cost one pass and the pipe
            // does not stay readable.
            while (::read(fWake[0], Drain, sizeof Drain) > 0) {
            }
        }
        // Input persists across reads, so a command split over two reads is joined. CR ends a
        // command, LF is dropped, empty lines are skipped, and commands in one read share one
        // arrival time. Bytes after a command that unplugs are discarded.
        if (Fds[0].revents & POLLIN) {
            char Buffer[4096];
            const ssize_t Count = ::read(fMaster, Buffer, sizeof Buffer);
            if (Count > 0) {
                fBytesIn += Count;
                const TTime Arrived = TClock::now();
                for (ssize_t i = 0; i < Count; ++i) {
                    const char C = Buffer[i];
                    if (C == '\r') {
                        if (!Input.isEmpty()) HandleCommand(Input, Arrived);
                        Input.clear();
                        if (Unplug) break;
                    } else if (C != '\n') {
                        Input += C;
                    }
                }
            }
        }
    }
    // When fStop is set, Stop cleans up on its own thread. Otherwise, after an unplug, a timer, a
    // write error or a ppoll error, the thread cleans up itself and leaves the wake pipe for Stop.
    // fUnplugged is set last, so a reader that sees it finds the entry already gone.
    if (!fStop) {
        // Pulled: the program sees its terminal hang up and the entry disappear.
        Unregister();
        CloseFd(fSlave);
        CloseFd(fMaster);
        fUnplugged = true;
    }
}
