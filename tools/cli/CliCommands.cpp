// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliCommands.h"

#include "messages/Messages.h"

#include <QFile>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
// A function-local static, so the vector exists before the first static CliRegistrar of any source
// file pushes into it, whatever order the files are initialised in.
std::vector<CliCommand>& Registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

// Per thread: several instruments are served at once, each by a thread of its own.
thread_local QString gLastMessage;
// An empty function adds no detail; SetCliMessageDetail sets it for the calling thread only.
thread_local std::function<QString(const QString&)> gMessageDetail;
thread_local QString gMessagePrefix;
// One line at a time on stderr, whichever thread writes it.
std::mutex gStderrLock;

// The lock keeps each line whole. With a prefix of "COM3: ", a port thread writes "tarvo-cli:
// COM3: text".
void WriteMessageLine(const QString& Line) {
    const std::lock_guard<std::mutex> lock(gStderrLock);
    std::fprintf(stderr, "tarvo-cli: %s%s\n", qUtf8Printable(gMessagePrefix), qUtf8Printable(Line));
}

class ConsoleResponder : public IMessageResponder {
public:
    TMsgDlgBtn Answer(const TMessage& Message) override {
        // The raw text is kept for LastConsoleMessage, and the detail is asked about this raw text
        // rather than the displayed one, so its test matches the program's own message.
        gLastMessage = Message.Text;
        QString text = CliShowNames(Message.Text);
        if (gMessageDetail)
            if (const QString detail = gMessageDetail(Message.Text); !detail.isEmpty())
                text += QStringLiteral(" (") + CliShowNames(detail) + u')';
        // "\r\n" is replaced before a lone '\n', so "a\r\nb" becomes "a b" with one space, not
        // two.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(u'\n', u' ');
        WriteMessageLine(text);
        // No answer is read from the console; the reply is whatever CautiousButton picks from the
        // buttons offered.
        return CautiousButton(Message.Buttons);
    }
};
} // namespace

CliRegistrar::CliRegistrar(CliCommand Command) {
    // This runs during static initialisation, so the list's order follows an initialisation order
    // the language does not fix across files.
    Registry().push_back(std::move(Command));
}

const std::vector<CliCommand>& CliCommandList() {
    return Registry();
}

bool CliOptionTakesValue(const QString& Name) {
    static const QStringList names = {
        QStringLiteral("--logfile"),  QStringLiteral("--output"),    QStringLiteral("--port"),
        QStringLiteral("--interval"), QStringLiteral("--count"),     QStringLiteral("--duration"),
        QStringLiteral("--size"),     QStringLiteral("--delimiter"), QStringLiteral("--qualifier"),
        QStringLiteral("--from"),     QStringLiteral("--to")};
    // The hold test's criteria and the limits of stats.
    static const QStringList criteria = {QStringLiteral("--max-drop"),
                                         QStringLiteral("--nominal"),
                                         QStringLiteral("--average"),
                                         QStringLiteral("--checkpoints"),
                                         QStringLiteral("--temp-coefficient"),
                                         QStringLiteral("--high"),
                                         QStringLiteral("--low"),
                                         QStringLiteral("--temp-high"),
                                         QStringLiteral("--temp-low")};
    // The whole name must match exactly and case matters; "--port=COM1" is false here, which is
    // why SplitCliOptionValues cuts at '=' first.
    return names.contains(Name) || criteria.contains(Name);
}

QStringList SplitCliOptionValues(const QStringList& Args) {
    QStringList out;
    for (qsizetype i = 0; i < Args.size(); ++i) {
        const QString& a = Args[i];
        const qsizetype eq = a.indexOf(u'=');
        // eq > 2 demands a name after "--", so "--=x" stays whole. "--port=COM3" gives "--port",
        // "COM3"; "--output=a=b" cuts at the first '=' and gives "a=b"; an unlisted "--name=x"
        // stays one argument.
        if (a.startsWith(QLatin1String("--")) && eq > 2 && CliOptionTakesValue(a.left(eq))) {
            out << a.left(eq) << a.mid(eq + 1);
            continue;
        }
        out << a;
        // The value of "--name value" or "-o value" stays as it is, whatever it looks like.
        if ((CliOptionTakesValue(a) || a == QLatin1String("-o") || a == QLatin1String("-p")) &&
            i + 1 < Args.size())
            out << Args[++i];
    }
    return out;
}

QString CliPrintable(const QString& Text) {
    QString out;
    out.reserve(Text.size());
    for (const QChar c : Text) {
        const char16_t u = c.unicode();
        // This covers C0 below 0x20, DEL and C1 0x80 to 0x9f: ESC becomes "\x1b" and tab becomes
        // "\x09". The test is per UTF-16 unit, so surrogate pairs pass unchanged.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

int CliFail(int Code, const QString& Text) {
    // One line, whatever the text holds, naming files as the user named them.
    QString line = CliShowNames(Text);
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(u'\n', u' ');
    WriteMessageLine(line);
    return Code;
}

QIODevice& CliStdout() {
    // Opened on first use over the C stdout stream, so output through it and through printf share
    // one FILE, which CliEndOutput flushes.
    static QFile out;
    if (!out.isOpen()) out.open(stdout, QIODevice::WriteOnly);
    return out;
}

QTextStream& CliOut() {
    static QTextStream out(&CliStdout());
    return out;
}

namespace {
QString gStdoutFailure; // the reason of the first failed CliWriteNow
}

bool CliWriteNow(const QByteArray& Bytes) {
    // After the first failure, every later call returns false without writing.
    if (!gStdoutFailure.isEmpty()) return false;
    auto& file = static_cast<QFile&>(CliStdout());
    // The text stream is flushed first, so text written earlier stays ahead of Bytes.
    CliOut().flush();
    // errno is cleared so a stale value is not reported; when neither the QFile nor errno names a
    // cause, EIO's text is given.
    errno = 0;
    if (file.write(Bytes) == Bytes.size() && file.flush() && std::fflush(stdout) == 0) return true;
    gStdoutFailure = file.error() != QFileDevice::NoError
                         ? file.errorString()
                         : QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return false;
}

int CliEndOutput(int Code) {
    // A second call returns Code as it is, without flushing or reporting again.
    static bool ended = false; // one report, however often it is called
    if (ended) return Code;
    ended = true;
    QString reason = gStdoutFailure;
    auto& file = static_cast<QFile&>(CliStdout());
    CliOut().flush();
    // A reason kept by CliWriteNow comes first; the file's own error only fills an empty reason.
    if ((!file.flush() || file.error() != QFileDevice::NoError) && reason.isEmpty())
        reason = file.errorString();
    // What went out through printf: the stream's buffer, and an error seen before.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (reason.isEmpty() && !flushed && error != 0)
        reason = QString::fromLocal8Bit(std::strerror(error));
    // ferror catches an error the stream recorded earlier, even when this flush succeeded.
    if (reason.isEmpty() && (!flushed || std::ferror(stdout)))
        reason = QStringLiteral("the output was not written completely");
    if (reason.isEmpty()) return Code;
    CliFail(ExitUsage, QStringLiteral("Error writing to standard output: ") + reason);
    // A failure code is kept, so 1 stays 1; ExitOk becomes ExitUsage (2).
    return Code == ExitOk ? ExitUsage : Code;
}

void InstallConsoleResponder() {
    // One responder serves every thread; its per-thread state lives in the thread_local globals.
    static ConsoleResponder responder;
    SetMessageResponder(&responder);
}

void SetCliMessageDetail(std::function<QString(const QString& Text)> Detail) {
    gMessageDetail = std::move(Detail);
}

void CliStderrLine(const QString& Line) {
    const std::lock_guard<std::mutex> lock(gStderrLock);
    // This line has neither "tarvo-cli: " nor the thread's prefix, but names are still shown as
    // the user gave them.
    std::fprintf(stderr, "%s\n", qUtf8Printable(CliShowNames(Line)));
}

void SetCliMessagePrefix(const QString& Prefix) {
    gMessagePrefix = Prefix;
}

// Empty on a thread whose messages never went through the responder.
QString LastConsoleMessage() {
    return gLastMessage;
}
