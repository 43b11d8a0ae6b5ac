// SPDX-License-Identifier: GPL-3.0-or-later
// The communication log: escaping, file names, the file form and the failure paths.
#include "protocol/SerialError.h"
#include "serial/ComLog.h"
#include "serial/SerialUnit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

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
    void writeComLogConsumesTheLastExchange();
    void loggingOffKeepsLinesForTheNextSave();
    void unwritableFolderKeepsTheLines();

private:
    QStringList SavedFiles() const;

    std::unique_ptr<QTemporaryDir> fTemp;
    QByteArray fOldTmp;
    bool fEnabled = true;
};

void TestComLog::init() {
    // The log goes to the temporary folder; give each test one of its own.
    fTemp = std::make_unique<QTemporaryDir>();
    fOldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", fTemp->path().toLocal8Bit());
    QCOMPARE(TempFolder(), fTemp->path() + QLatin1Char('/'));
    fEnabled = true;
    ClearLastExchange();
}

void TestComLog::cleanup() {
    qputenv("TMPDIR", fOldTmp);
    fTemp.reset();
}

QStringList TestComLog::SavedFiles() const {
    return QDir(ComLogFolder()).entryList(QDir::Files, QDir::Name);
}

void TestComLog::escape_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");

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
    QTest::newRow("DEL and degree") << QString::fromLatin1("\x7F\xB0") << "<DEL><B0>";
    QTest::newRow("high bytes") << QString::fromLatin1("\x80\xFF") << "<80><FF>";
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
    static const QRegularExpression Form(QStringLiteral("^TVC[0-9A-F]{1,4}\\.txt$"));
    for (const QString& Name : {First, Second}) {
        QCOMPARE(QFileInfo(Name).absolutePath(), Folder);
        QVERIFY2(Form.match(QFileInfo(Name).fileName()).hasMatch(), qPrintable(Name));
        // The name is taken: the file exists (empty) until the log is written into it.
        QVERIFY(QFileInfo(Name).isFile());
        QCOMPARE(QFileInfo(Name).size(), 0);
    }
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
    QVERIFY(Log.SaveComLog(&Name));
    QVERIFY(Log.Lines().isEmpty());
    QCOMPARE(SavedFiles(), QStringList{QFileInfo(Name).fileName()});

    QFile File(Name);
    QVERIFY(File.open(QIODevice::ReadOnly));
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
    QVERIFY(Log.SaveComLog());
    QCOMPARE(SavedFiles().size(), 2);
}

void TestComLog::writeComLogConsumesTheLastExchange() {
    TComLog Log([this] { return fEnabled; });
    SetLastCommand(QStringLiteral("GSI0\r"));
    SetLastReply(QStringLiteral("Bad\r\n"));
    Log.WriteComLog();
    QCOMPARE(Log.Lines(), (QStringList{"TxD > GSI0<CR>", "RxD < Bad<CR><LF>"}));
    QCOMPARE(LastCommand(), QString());
    QCOMPARE(LastReply(), QString());
}

void TestComLog::loggingOffKeepsLinesForTheNextSave() {
    fEnabled = false;
    TComLog Log([this] { return fEnabled; });
    SetLastCommand(QStringLiteral("GDI\r"));
    SetLastReply(QStringLiteral("X\r\n"));
    Log.WriteComLog(); // off: nothing recorded, the texts stay
    QVERIFY(Log.Lines().isEmpty());
    QCOMPARE(LastCommand(), QStringLiteral("GDI\r"));
    QCOMPARE(LastReply(), QStringLiteral("X\r\n"));

    Log.AddCommand(QStringLiteral("ESC\r")); // connection ends add their line anyway
    QVERIFY(Log.SaveComLog());
    QVERIFY(!QFileInfo::exists(ComLogFolder())); // no folder, no file
    QCOMPARE(Log.Lines(), QStringList{"TxD > ESC<CR>"});

    fEnabled = true;
    Log.WriteComLog();
    QVERIFY(Log.SaveComLog());
    const QStringList Files = SavedFiles();
    QCOMPARE(Files.size(), 1);
    QFile File(ComLogFolder() + QLatin1Char('/') + Files.first());
    QVERIFY(File.open(QIODevice::ReadOnly));
    QCOMPARE(File.readAll(), QByteArray("TxD > ESC<CR>\r\nTxD > GDI<CR>\r\nRxD < X<CR><LF>\r\n"));
}

void TestComLog::unwritableFolderKeepsTheLines() {
    // A plain file where the folder belongs: the folder cannot be made (root included).
    QFile Blocker(ComLogFolder());
    QVERIFY(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    TComLog Log([this] { return fEnabled; });
    Log.AddCommand(QStringLiteral("ESC\r"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not saved")));
    QVERIFY(!Log.SaveComLog());
    QCOMPARE(Log.Lines(), QStringList{"TxD > ESC<CR>"});

    // Once the folder can be made, the kept lines are written.
    QVERIFY(Blocker.remove());
    QVERIFY(Log.SaveComLog());
    QVERIFY(Log.Lines().isEmpty());
    QCOMPARE(SavedFiles().size(), 1);
}

QTEST_GUILESS_MAIN(TestComLog)
#include "test_comlog.moc"
