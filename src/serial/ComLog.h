// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct TExchange;

// Text and folder helpers of the communication log.

// Control characters as <NAME>, DEL as <DEL>, bytes 128..255 as <XX>; only the low 8 bits
// of each character count.
QString EscapeControlChars(const QString& Text);
// The user's temporary folder with a trailing separator.
QString TempFolder();
// True when the folder exists and may be entered (searched) by this process.
bool FolderExists(const QString& Path);
// Creates a new empty file Prefix + hexadecimal number + Extension in Folder (TempFolder()
// when empty) that no other process can have created too, and returns its full path; empty
// when no such file could be made. Extension includes the dot (".txt"). An existing file
// or symbolic link of a candidate name is never opened.
QString UniqueFileName(const QString& Folder, const QString& Prefix, const QString& Extension);
// TempFolder() + "TarvoComLogs".
QString ComLogFolder();
// ComLogFolder(), created when missing and made private to this user as SaveComLog does;
// empty (with a warning) when it is refused: another user's folder, or a link in its place.
QString OpenPrivateLogFolder();

// The in-memory record of one connection's exchanges. Owned by whatever owns the
// connection; written to a new file in ComLogFolder() at every end of a connection.
//
// A connection can last for days of live polling, so the record is bounded: it keeps the
// first lines of the connection (the identification) and the lines of the last exchanges.
// The lines dropped between them are stood for by one line "... N lines dropped", which is
// saved with the others.
class TComLog {
public:
    static constexpr int DefaultHeadLines = 100;
    static constexpr int DefaultTailLines = 4000;

    // Enabled reports the user's "Enable Communication Logging" setting at call time.
    explicit TComLog(std::function<bool()> Enabled = {});

    void SetEnabledSource(std::function<bool()> Enabled) { fEnabled = std::move(Enabled); }
    bool Enabled() const { return fEnabled && fEnabled(); }

    // Records a link's last exchange and empties the record. A command that was not sent is
    // recorded as by AddSent, without a reply line. Does nothing while logging is off, so the
    // record stays.
    void WriteComLog(TExchange& Exchange);
    // Records one exchange given explicitly (logging must be on).
    void WriteExchange(const QString& Command, const QString& Reply);
    // Lines added by the connection operations whether or not logging is on.
    void AddCommand(const QString& Command) { Add("TxD > " + EscapeControlChars(Command)); }
    // The exchange's command as AddCommand does, followed by "ERR > Not sent: " and the
    // reason when it did not go out (its SendFailure).
    void AddSent(const TExchange& Exchange);
    void AddMessage(const QString& Message) { Add("MSG > " + Message); }
    void Add(const QString& Line);

    // Writes the lines to a new file and empties the log. Logging off: nothing happens.
    // The folder is made private to the user (0700); one of another user, or a symbolic
    // link in its place, is refused. When the folder or the file cannot be made, the lines
    // stay for the next save and false is returned; the caller goes on ending its
    // connection.
    bool SaveComLog(QString* FileName = nullptr);

    // The lines as they will be saved, the line for those dropped included.
    const QStringList& Lines() const { return fLines; }
    // Lines dropped since the last save.
    qint64 DroppedLines() const { return fDropped; }
    void Clear();
    // Keeps the first Head lines and at least the last Tail lines (Tail > 0).
    void SetLimits(int Head, int Tail);

private:
    std::function<bool()> fEnabled;
    QStringList fLines;
    int fHead = DefaultHeadLines;
    int fTail = DefaultTailLines;
    qint64 fDropped = 0;
};
