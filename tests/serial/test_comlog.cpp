// SPDX-License-Identifier: GPL-3.0-or-later
// The communication log: escaping, file names, the file form and the failure paths.
#include "protocol/SerialError.h"
#include "serial/ComLog.h"
#include "serial/Connection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// Each test gets a temporary folder of its own, made the system temporary folder through TMPDIR.
// Each TComLog reads fEnabled through the predicate it is given, so a test can switch logging on
// or off after the log is made.
class TestComLog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void escape_data();
    void escape();
    void folders();
    void uniqueFileName();
    void savedFileHasCrLfLines();
    void writeComLogConsumesTheLastExchange_data();
    void writeComLogConsumesTheLastExchange();
    void loggingOffKeepsLinesForTheNextSave();
    void longConnectionKeepsFirstAndLastLines();
    void defaultLimitsBoundTheLog();
    void unwritableFolderKeepsTheLines();
    void folderIsPrivate_data();
    void folderIsPrivate();

private:
    QStringList SavedFiles() const;

    std::unique_ptr<QTemporaryDir> fTemp;
    QByteArray fOldTmp;
    // Read at every call through the predicate, not copied when a log is made.
    bool fEnabled = true;
    TSerialConnection fLink; // never opened: what is sent fails
    TSerialConnection& Link() { return fLink; }
};

void TestComLog::init() {
    // The log goes to the temporary folder; give each test one of its own.
    fTemp = std::make_unique<QTemporaryDir>();
    fOldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", fTemp->path().toLocal8Bit());
    // If TempFolder ignored TMPDIR, logs would land in the shared temporary folder; it must also
    // end with a slash.
    QCOMPARE(TempFolder(), fTemp->path() + QLatin1Char('/'));
    fEnabled = true;
    // fLink outlives each test function, so the exchange left by the last test is cleared.
    Link().LastExchange().Clear();
}

void TestComLog::cleanup() {
    // TMPDIR is put back before the folder is deleted.
    qputenv("TMPDIR", fOldTmp);
    fTemp.reset();
}

// Only plain files in the log folder, sorted by name, so tests can count saved logs.
QStringList TestComLog::SavedFiles() const {
    return QDir(ComLogFolder()).entryList(QDir::Files, QDir::Name);
}

void TestComLog::escape_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

    // Characters 0 to 31, each of which should come back under its own name.
    QString AllControls;
    for (int c = 0; c < 32; ++c)
        AllControls += QChar(c);
    QTest::newRow("control names")
        << AllControls
        << "<NUL><SOH><STX><ETX><EOT><ENQ><ACK><BEL><BS><TAB><LF><VT><FF><CR><SO><SI>"
           "<DLE><DC1><DC2><DC3><DC4><NAK><SYN><ETB><CAN><EM><SUB><ESC><FS><GS><RS><US>";
    QTest::newRow("command") << "GDI\r"
                             << "GDI<CR>";
    QTest::newRow("reply with CR LF") << "ACKSDP\r\n"
                                      << "ACKSDP<CR><LF>";
    QTest::newRow("printable range kept") << " !~AZaz09<>"
                                          << " !~AZaz09<>";
    QTest::newRow("tab") << "a\tb"
                         << "a<TAB>b";
    // 0x7F has a name, <DEL>; 0xB0 has none and is written as two upper-case hex digits.
    QTest::newRow("DEL and degree") << QString::fromLatin1("\x7F\xB0") << "<DEL><B0>";
    QTest::newRow("high bytes") << QString::fromLatin1("\x80\xFF") << "<80><FF>";
    // Only the low byte of each character counts: 0x0141 gives 0x41, "A", and 0x010D gives 0x0D,
    // written <CR>.
    QTest::newRow("low 8 bits only") << QString(QChar(0x0141)) + QChar(0x010D) << "A<CR>";
    QTest::newRow("empty") << ""
                           << "";
}

void TestComLog::escape() {
    QFETCH(QString, text);
    QTEST(EscapeControlChars(text), "escaped");
}

void TestComLog::folders() {
    QVERIFY(TempFolder().endsWith(QLatin1Char('/')));
    QCOMPARE(ComLogFolder(), TempFolder() + QStringLiteral("TarvoComLogs"));
    // FolderExists is true only for a folder: a missing path and a plain file both give false.
    QVERIFY(FolderExists(fTemp->path()));
    QVERIFY(!FolderExists(fTemp->path() + QStringLiteral("/missing")));
    QFile File(fTemp->path() + QStringLiteral("/plain"));
    QVERIFY(File.open(QIODevice::WriteOnly));
    File.close();
    QVERIFY(!FolderExists(File.fileName()));
}

void TestComLog::uniqueFileName() {
    const QString Folder = fTemp->path();
    const QString First = UniqueFileName(Folder, QStringLiteral("TVC"), QStringLiteral(".txt"));
    const QString Second = UniqueFileName(Folder, QStringLiteral("TVC"), QStringLiteral(".txt"));
    // The prefix, then one to four upper-case hex digits, then the extension.
    static const QRegularExpression Form(QStringLiteral("^TVC[0-9A-F]{1,4}\\.txt$"));
    for (const QString& Name : {First, Second}) {
        QCOMPARE(QFileInfo(Name).absolutePath(), Folder);
        QVERIFY2(Form.match(QFileInfo(Name).fileName()).hasMatch(), qPrintable(Name));
        // The name is taken: the file exists (empty) until the log is written into it.
        QVERIFY(QFileInfo(Name).isFile());
        QCOMPARE(QFileInfo(Name).size(), 0);
    }
    // The second call finds the first name already taken by its empty file and picks another.
    QVERIFY(First != Second);
    // No folder means the temporary folder.
    const QString InTemp = UniqueFileName(QString(), QStringLiteral("TVC"), QStringLiteral(".txt"));
    QCOMPARE(QFileInfo(InTemp).absolutePath(), fTemp->path());
    // A folder that cannot hold files gives no name.
    QCOMPARE(UniqueFileName(fTemp->path() + QStringLiteral("/missing"), QStringLiteral("TVC"),
                            QStringLiteral(".txt")),
             QString());
}

void TestComLog::savedFileHasCrLfLines() {
    TComLog Log([this] { return fEnabled; });
    Log.WriteExchange(QStringLiteral("GDI\r"), QString::fromLatin1("TARVO\xB0\x7F\r\n"));
    Log.WriteExchange(QStringLiteral("GCV\r"), QString()); // a time-out: empty reply line
    Log.AddCommand(QStringLiteral("ESC\r"));
    Log.AddMessage(SerialErrorMessage(seComTimeout));
    QString Name;
    // A save empties the lines, so what follows starts a new log.
    QVERIFY(Log.SaveComLog(&Name));
    QVERIFY(Log.Lines().isEmpty());
    QCOMPARE(SavedFiles(), QStringList{QFileInfo(Name).fileName()});

    QFile File(Name);
    QVERIFY(File.open(QIODevice::ReadOnly));
    // Exchange lines are escaped, and an empty reply still gets its "RxD < " line. A message
    // spanning several lines is written line by line with its text unescaped, and every line ends
    // in CR LF.
    const QByteArray Expected = "TxD > GDI<CR>\r\n"
                                "RxD < TARVO<B0><DEL><CR><LF>\r\n"
                                "TxD > GCV<CR>\r\n"
                                "RxD < \r\n"
                                "TxD > ESC<CR>\r\n"
                                "MSG > ERROR: Device is not responding.\r\n"
                                "\r\n"
                                "- Make sure that the device is not in standby mode.\r\n"
                                "- Make sure you have chosen the right serial Interface.\r\n"
                                "- Check the wiring.\r\n";
    QCOMPARE(File.readAll(), Expected);

    // The next connection gets a file of its own.
    Log.AddCommand(QStringLiteral("ESC\r"));
    // This save makes a second file rather than adding to the first.
    QVERIFY(Log.SaveComLog());
    QCOMPARE(SavedFiles().size(), 2);
}

void TestComLog::writeComLogConsumesTheLastExchange_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("exchange") << "exchange" << QStringList{"TxD > GSI0<CR>", "RxD < Bad<CR><LF>"};
    // Without a link nothing goes out and nothing comes back: the log names the command
    // that was tried, says that it was not sent, and repeats nothing of the exchange before.
    QTest::newRow("exchange without a link")
        << "send" << QStringList{"TxD > GDI<CR>", "ERR > Not sent: no open port"};
    QTest::newRow("write without a link")
        << "write" << QStringList{"TxD > ESC<CR>", "ERR > Not sent: no open port"};
}

void TestComLog::writeComLogConsumesTheLastExchange() {
    QFETCH(QString, action);
    TComLog Log([this] { return fEnabled; });
    // A finished exchange left on the link, as one would be before the next command.
    Link().LastExchange().Command = QStringLiteral("GSI0\r");
    Link().LastExchange().Reply = QStringLiteral("Bad\r\n");
    if (action == QLatin1String("send")) {
        QString Reply;
        // On a link that was never opened, the send fails with seTxError and records the failure
        // in the last exchange.
        QCOMPARE(Link().SendCommand(QStringLiteral("GDI\r"), Reply), seTxError);
    }
    if (action == QLatin1String("write")) {
        QVERIFY(!Link().WriteString(QStringLiteral("ESC\r")));
        Log.AddSent(Link().LastExchange()); // how the connection ends record their "ESC"
    } else {
        Log.WriteComLog(Link().LastExchange());
    }
    QTEST(Log.Lines(), "lines");
    // WriteComLog empties the command, reply and failure text after recording them, so no exchange
    // is logged twice; this is not checked after AddSent.
    if (action != QLatin1String("write")) {
        QCOMPARE(Link().LastExchange().Command, QString());
        QCOMPARE(Link().LastExchange().Reply, QString());
        QCOMPARE(Link().LastExchange().SendFailure, QString());
    }
}

void TestComLog::loggingOffKeepsLinesForTheNextSave() {
    fEnabled = false;
    TComLog Log([this] { return fEnabled; });
    Link().LastExchange().Command = QStringLiteral("GDI\r");
    Link().LastExchange().Reply = QStringLiteral("X\r\n");
    Log.WriteComLog(Link().LastExchange()); // off: nothing recorded, the texts stay
    QVERIFY(Log.Lines().isEmpty());
    QCOMPARE(Link().LastExchange().Command, QStringLiteral("GDI\r"));
    QCOMPARE(Link().LastExchange().Reply, QStringLiteral("X\r\n"));

    Log.AddCommand(QStringLiteral("ESC\r")); // connection ends add their line anyway
    QVERIFY(Log.SaveComLog());
    QVERIFY(!QFileInfo::exists(ComLogFolder())); // no folder, no file
    // With logging off the save still reports success, but it writes nothing and keeps the lines.
    QCOMPARE(Log.Lines(), QStringList{"TxD > ESC<CR>"});

    fEnabled = true;
    // Logging on again: the exchange kept on the link is recorded after the earlier ESC line, and
    // both reach the file in that order.
    Log.WriteComLog(Link().LastExchange());
    QVERIFY(Log.SaveComLog());
    const QStringList Files = SavedFiles();
    QCOMPARE(Files.size(), 1);
    QFile File(ComLogFolder() + QLatin1Char('/') + Files.first());
    QVERIFY(File.open(QIODevice::ReadOnly));
    QCOMPARE(File.readAll(), QByteArray("TxD > ESC<CR>\r\nTxD > GDI<CR>\r\nRxD < X<CR><LF>\r\n"));
}

void TestComLog::longConnectionKeepsFirstAndLastLines() {
    TComLog Log([this] { return fEnabled; });
    // Keep the first 4 lines and about the last 16.
    Log.SetLimits(4, 16);
    for (int i = 0; i < 100; ++i)
        Log.WriteExchange(QStringLiteral("GCV\r"),
                          QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
    const QStringList Lines = Log.Lines();
    // 100 exchanges make 200 lines; the bound allows the marker line and a few tail lines beyond
    // 16 before trimming.
    QVERIFY2(Lines.size() <= 4 + 1 + 16 + 3, qPrintable(QString::number(Lines.size())));
    // The first exchanges of the connection stay ...
    QCOMPARE(Lines.mid(0, 4),
             (QStringList{"TxD > GCV<CR>", "RxD < 0000", "TxD > GCV<CR>", "RxD < 0001"}));
    // ... then one line for those dropped, then the last exchanges, whole.
    const qint64 Dropped = 200 - 4 - (Lines.size() - 5);
    QCOMPARE(Log.DroppedLines(), Dropped);
    QCOMPARE(Lines.at(4), QStringLiteral("... %1 lines dropped").arg(Dropped));
    QVERIFY(Lines.size() - 5 >= 16);
    // The tail starts on a command line and runs in command-reply pairs, so no exchange is split.
    for (int i = 5; i < Lines.size(); i += 2) {
        QCOMPARE(Lines.at(i), QStringLiteral("TxD > GCV<CR>"));
        QVERIFY(Lines.at(i + 1).startsWith(QLatin1String("RxD < ")));
    }
    QCOMPARE(Lines.last(), QStringLiteral("RxD < 0099"));

    // Saved as they are, each line ended by CR LF; the next connection starts afresh.
    QString Name;
    QVERIFY(Log.SaveComLog(&Name));
    QFile File(Name);
    QVERIFY(File.open(QIODevice::ReadOnly));
    QCOMPARE(File.readAll(),
             (Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    // A save also resets the count of dropped lines.
    QCOMPARE(Log.DroppedLines(), qint64(0));
    Log.AddCommand(QStringLiteral("ESC\r"));
    QCOMPARE(Log.Lines(), QStringList{"TxD > ESC<CR>"});
}

void TestComLog::defaultLimitsBoundTheLog() {
    // Days of live polling at 50 ms must not grow the log without end.
    TComLog Log([this] { return fEnabled; });
    for (int i = 0; i < 50000; ++i)
        Log.WriteExchange(QStringLiteral("GCV\r"), QStringLiteral("199A8000\r\n"));
    // 50000 exchanges make 100000 lines; the bound allows the tail to reach nine eighths of its
    // limit before it is trimmed.
    QVERIFY(Log.Lines().size() <=
            TComLog::DefaultHeadLines + 1 + TComLog::DefaultTailLines * 9 / 8 + 1);
    QVERIFY(Log.Lines().size() >= TComLog::DefaultHeadLines + 1 + TComLog::DefaultTailLines);
    // The dropped lines plus the kept lines, less the marker line, account for all 100000 lines.
    QCOMPARE(Log.DroppedLines() + Log.Lines().size() - 1, qint64(100000));
}

void TestComLog::unwritableFolderKeepsTheLines() {
    // A plain file where the folder belongs: the folder cannot be made (root included).
    QFile Blocker(ComLogFolder());
    QVERIFY(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    TComLog Log([this] { return fEnabled; });
    Log.AddCommand(QStringLiteral("ESC\r"));
    // The save must log a warning containing "not saved"; the test fails if it does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not saved")));
    QVERIFY(!Log.SaveComLog());
    // A failed save keeps the lines for the next try.
    QCOMPARE(Log.Lines(), QStringList{"TxD > ESC<CR>"});

    // Once the folder can be made, the kept lines are written.
    QVERIFY(Blocker.remove());
    QVERIFY(Log.SaveComLog());
    QVERIFY(Log.Lines().isEmpty());
    QCOMPARE(SavedFiles().size(), 1);
}

void TestComLog::folderIsPrivate_data() {
    QTest::addColumn<QString>("before"); // what stands where the folder belongs
    QTest::addColumn<bool>("saved");
    QTest::newRow("nothing: created") << "none" << true;
    QTest::newRow("own folder open to all: narrowed") << "open" << true;
    QTest::newRow("another user's folder") << "foreign" << false;
    QTest::newRow("symbolic link to a folder") << "link" << false;
}

void TestComLog::folderIsPrivate() {
    QFETCH(QString, before);
    QFETCH(bool, saved);
    const QString Folder = ComLogFolder();
    const QString Elsewhere = fTemp->path() + QStringLiteral("/elsewhere");
    // Both rows first make the folder open to everyone, so the save has to narrow it or refuse it.
    if (before == QLatin1String("open") || before == QLatin1String("foreign")) {
        QVERIFY(QDir().mkdir(Folder));
        QVERIFY(::chmod(QFile::encodeName(Folder).constData(), 0777) == 0);
    }
    if (before == QLatin1String("foreign")) {
        // Only root can hand the folder to another user id; other users skip this row.
        if (::geteuid() != 0) QSKIP("giving a folder to another user needs root");
        QVERIFY(::chown(QFile::encodeName(Folder).constData(), 65534, 65534) == 0);
    }
    if (before == QLatin1String("link")) {
        QVERIFY(QDir().mkdir(Elsewhere));
        // The log folder path becomes a symbolic link to a folder elsewhere.
        QVERIFY(QFile::link(Elsewhere, Folder));
    }

    TComLog Log([this] { return fEnabled; });
    Log.AddCommand(QStringLiteral("ESC\r"));
    // Refused saves must warn with "not saved" followed by "refused".
    if (!saved)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("not saved.*refused")));
    QString Name;
    QCOMPARE(Log.SaveComLog(&Name), saved);
    if (!saved) {
        // Nothing was written there, and the lines wait for a save that can be made.
        QCOMPARE(Log.Lines(), QStringList{"TxD > ESC<CR>"});
        // Nothing may be written through the link into its target either.
        QCOMPARE(QDir(Folder).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(Elsewhere).entryList(QDir::Files), QStringList());
        return;
    }
    struct stat Info;
    // lstat does not follow a link, so this checks that the path itself is a directory.
    QVERIFY(::lstat(QFile::encodeName(Folder).constData(), &Info) == 0);
    QVERIFY(S_ISDIR(Info.st_mode));
    // Even the folder made 0777 must end up 0700 and owned by the user running the test.
    QCOMPARE(Info.st_mode & 07777, mode_t(0700));
    QCOMPARE(Info.st_uid, ::geteuid());
    QVERIFY(::stat(QFile::encodeName(Name).constData(), &Info) == 0);
    // The saved log is readable and writable by its owner alone.
    QCOMPARE(Info.st_mode & 07777, mode_t(0600));
    QFile File(Name);
    QVERIFY(File.open(QIODevice::ReadOnly));
    QCOMPARE(File.readAll(), QByteArray("TxD > ESC<CR>\r\n"));
}

QTEST_GUILESS_MAIN(TestComLog)
#include "test_comlog.moc"
