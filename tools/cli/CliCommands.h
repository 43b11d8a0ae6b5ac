// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

// Exit codes of tarvo-cli.
constexpr int ExitOk = 0;
constexpr int ExitDeviceError = 1; // the instrument or the link failed
constexpr int ExitUsage = 2;       // wrong usage, or a file that cannot be read or written

// One subcommand. Arguments exclude the program and the command name.
struct CliCommand {
    const char* Name;
    const char* Usage;   // e.g. "info FILE.tvl"
    const char* Summary; // one line for --help
    std::function<int(const QStringList& Args)> Run;
    // Draws with widgets (the chart): runs in a widget application without a display.
    bool NeedsWidgets = false;
    // The rest of "tarvo-cli COMMAND --help": its options, what it writes, its exit codes.
    const char* Help = "";
};

// Registers a subcommand; each source file of the tool registers its own with a static
// CliRegistrar, so adding a command needs no change elsewhere.
struct CliRegistrar {
    explicit CliRegistrar(CliCommand Command);
};
const std::vector<CliCommand>& CliCommandList();

// The command line without the program's name. Arguments are taken as the bytes given: a name
// that is not UTF-8 (which Qt cannot hold) is given a stand-in that Qt can open - a file only
// read (or a FIFO, a device) through a descriptor of its own, an output under a temporary name
// of its folder - and CliFinishNames puts what was written there under its name.
QStringList CliArguments(int Argc, char** Argv);
// Ends the stand-ins when the command has run: an output written under a temporary name
// replaces the file of its own name at once, a temporary name that was only read is removed.
// Code, or ExitUsage after the message when an output cannot be put in place.
int CliFinishNames(int Code);
// stat() of the file a name of the command line leads to; for an output's stand-in, the file
// of the name the user gave.
int CliStat(const QString& Name, struct stat& St);
// The name the user gave for an argument (a stand-in's own name, its bytes that are not UTF-8
// as \xhh); any other text as it is.
QString CliDisplayName(const QString& Name);
// Text with every stand-in replaced by the name the user gave.
QString CliShowNames(QString Text);

// Text from a file or an instrument as it may reach a terminal: every control character
// (C0, DEL, C1) written as \xHH, so that none can move the cursor or change colours.
QString CliPrintable(const QString& Text);

// Writes "tarvo-cli: " + Text to stderr and returns Code.
int CliFail(int Code, const QString& Text);
// Answers the message seam on the console: messages go to stderr as one line each and
// the most cautious button is taken. Installed by main() before any command runs.
void InstallConsoleResponder();
// What the console responder adds to a message of the program, in brackets after it (the
// system's reason of a port that did not open); empty: nothing. The link sets it for its
// lifetime; it holds for the thread that sets it.
void SetCliMessageDetail(std::function<QString(const QString& Text)> Detail);
// Writes Line to stderr as it is (no "tarvo-cli: "), whole among the lines of other threads.
void CliStderrLine(const QString& Line);
// What the messages of this thread begin with after "tarvo-cli: " (an instrument's port when
// several are served at once); empty: nothing.
void SetCliMessagePrefix(const QString& Prefix);
// The last message of this thread that went through the console responder (for one-line
// failures).
QString LastConsoleMessage();

class QIODevice;
class QTextStream;
// The standard output of every command: one stream (and its device) over stdout, so that a
// failed write is seen at the end whichever way the text went out.
QTextStream& CliOut();
QIODevice& CliStdout();
// Writes Bytes to standard output at once (a line a reader waits for). After the first failed
// write nothing more goes there: false, and the failure is reported when the command ends.
bool CliWriteNow(const QByteArray& Bytes);
// Ends a command: flushes its output; a write that failed (a full disk, a closed pipe) is
// reported with its reason, and Code becomes ExitUsage unless it is a failure already.
// Every command passes through it, --help included.
int CliEndOutput(int Code);

// The port given with --port (a COM name or a device path) as the COM number to open. Keep
// holds what that number needs (a private port entry) for as long as the link is used.
// Number 0 with Error set when the port is unusable; Usage when that is wrong usage.
struct CliPort {
    int Number = 0;
    std::shared_ptr<void> Keep;
};
CliPort ResolveCliPort(const QString& Port, QString& Error, bool& Usage);
// Several ports at once, in their order (the same port twice is wrong usage); empty with Error
// set when one is unusable. Keep as for one port.
QVector<int> ResolveCliPorts(const QStringList& Ports, QString& Error, bool& Usage,
                             std::shared_ptr<void>& Keep);

class TSerialConnection;
// The detail of SetCliMessageDetail for the messages of a connection over Link.
std::function<QString(const QString& Text)> OpenFailureDetail(const TSerialConnection& Link);

// The options of every command that take a value; "--name=value" is their other form.
bool CliOptionTakesValue(const QString& Name);
// Args with every "--name=value" of such an option split into "--name" and "value".
QStringList SplitCliOptionValues(const QStringList& Args);

// The arguments the file commands share: FILE.tvl, "--logfile N" and "-o OUT" ("--output").
struct CliFileArgs {
    QString File, Out;
    int Index = 0;
    // Commands that draw several logfiles side by side take "--logfile 0,2": Indexes holds
    // them in order (Index is the first); with one number, that one.
    bool AllowList = false;
    QList<int> Indexes;
};
enum class CliArg { Taken, NotMine, Failed };
// Takes Args[I] (and its value) when it is one of the shared arguments; I then stands on the
// last argument taken. Failed after the message on stderr (the exit code is ExitUsage).
CliArg TakeCliFileArg(const QStringList& Args, int& I, CliFileArgs& Files);

// Refuses an output that is the input itself, under any name (a path of its own, a symbolic
// or hard link): writing it would destroy the recording being read. ExitOk, or ExitUsage
// after the message on stderr. "-" (stdout) and a file that does not exist yet pass.
int CheckCliOutput(const CliFileArgs& Files);

class TTarvo;
// Reads a .tvl file and checks that it holds logfile Index: 0, or the exit code after its
// message on stderr.
int ReadCliLogfile(TTarvo& Tarvo, const QString& File, int Index);
// Saves as TTarvo::SaveToFile does: ExitOk, or ExitUsage after the message on stderr.
int SaveCliFile(TTarvo& Tarvo, int FileIndex, bool AllFiles, const QString& File);
// As SaveCliFile, but tells nothing: the failure as one line, empty when the file was written.
QString SaveCliFileText(TTarvo& Tarvo, int FileIndex, bool AllFiles, const QString& File);

// The names taken by the instruments served at once, so that two alike (the same device and
// serial number, in the same second) never share a file.
class TNameBook {
public:
    // FOLDER/DEVICE_SERIAL_yyyyMMdd-HHmmss.tvl, with "_2", "_3", ... where that is taken.
    QString Take(const QString& Folder, const TTarvo& Tarvo, const QDateTime& At);

private:
    std::mutex fLock;
    QStringList fTaken;
};
