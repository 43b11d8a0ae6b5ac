// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli export: the bytes of the model's text export, to a file or stdout; failures.
#include "logdata/Container.h"
#include "logdata/TextExport.h"
#include "protocol/Tarvo.h"
#include "support/CliRun.h"
#include "support/TestLocale.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Registers TTextExportOptions with Qt's meta-type system so it can serve as a column type in the
// data tables below, which QTest::addColumn and QFETCH require.
Q_DECLARE_METATYPE(TTextExportOptions)

namespace {
using Run = TCliRun;

// Runs the CLI binary named by TARVO_CLI in the German environment, so numbers come out with a
// decimal comma, such as 1000,0, unless a case builds its own environment.
Run Cli(const QStringList& Args) {
    return RunCli(QStringLiteral(TARVO_CLI), Args, GermanCliEnvironment());
}
} // namespace

class TestCliExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameBytesAsTheModel_data();
    void sameBytesAsTheModel();
    void failures_data();
    void failures();
    void fullDiskKeepsOldFile();
    void localeWithoutBytes_data();
    void localeWithoutBytes();
    void decimalCommaBetweenCommas();

private:
    // The directory lives as long as the test object, so the demo logfile that initTestCase writes
    // into it stays readable by every later slot.
    QTemporaryDir fDir;
    QString fDemo;
};

void TestCliExport::initTestCase() {
    fDemo = fDir.filePath("demo.tvl");
    // initTestCase runs before all other slots, so a failing make-demo stops the run before any
    // export is compared.
    QCOMPARE(Cli({"make-demo", fDemo}).code, 0);
}

// Each row pairs CLI arguments with the logfile index and options that should make WriteDataAsText
// produce the same bytes; firstLines checks the model's own output first, so a row cannot pass on
// two equally wrong outputs.
void TestCliExport::sameBytesAsTheModel_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("logfile");
    QTest::addColumn<TTextExportOptions>("options");
    QTest::addColumn<QByteArray>("firstLines");
    // The literal is split after the escaped byte because a hex escape keeps consuming hex digits,
    // so a following C would otherwise become part of the escape.
    QTest::newRow("csv") << QStringList{"--logfile", "2"} << 2 << CsvExportOptions(true, true)
                         << QByteArray("Date;Time;Pressure [mbar];Temperature [\xB0"
                                       "C]\r\n16.03.2026;09:30:00,000;1000,0;");
    // With no --logfile, logfile 0 is exported; the fourth option field is false because of
    // --no-datetime, so the header holds the pressure column alone.
    QTest::newRow("custom defaults")
        << QStringList{"--custom", "--no-datetime"} << 0 << TTextExportOptions{";", "", true, false}
        << QByteArray("Pressure [bar]\r\n");
    // No header is written here, so the output begins with the data, and its first byte is the
    // double-quote qualifier.
    QTest::newRow("tab double no header")
        << QStringList{"--logfile", "1",           "--custom", "--delimiter",
                       "tab",       "--qualifier", "double",   "--no-header"}
        << 1 << TTextExportOptions{"\t", "\"", false, true} << QByteArray("\"");
}

void TestCliExport::sameBytesAsTheModel() {
    QFETCH(QStringList, args);
    QFETCH(int, logfile);
    QFETCH(TTextExportOptions, options);
    QFETCH(QByteArray, firstLines);

    // The in-process export runs under de_DE so its numbers and dates match the German environment
    // that Cli gives the child.
    LocaleScope scope("de_DE");
    TTarvo tarvo;
    QCOMPARE(ReadFromFile(tarvo, fDemo), frOk);
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    QVERIFY(WriteDataAsText(*tarvo.GetFile(logfile), options, expected));
    QVERIFY(expected.data().startsWith(firstLines));

    const QString out = fDir.filePath("out.txt");
    // The extra arguments come before -o here and after it in the stdout run, so the two runs also
    // show that option order does not change the bytes.
    const Run toFile = Cli(QStringList{"export", fDemo} + args + QStringList{"-o", out});
    QCOMPARE(toFile.code, 0);
    // A successful export to a file writes nothing at all to stderr.
    QVERIFY2(toFile.err.isEmpty(), qPrintable(toFile.err));
    QCOMPARE(ReadAll(out), expected.data());
    const Run toStdout = Cli(QStringList{"export", fDemo, "-o", "-"} + args);
    QCOMPARE(toStdout.code, 0);
    QCOMPARE(toStdout.bytes, expected.data());
}

void TestCliExport::failures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no output") << QStringList{"@demo"} << "-o OUT needed";
    QTest::newRow("bad delimiter")
        << QStringList{"@demo", "--custom", "--delimiter", "pipe", "-o", "-"}
        << "unknown delimiter pipe";
    QTest::newRow("delimiter without custom")
        << QStringList{"@demo", "--delimiter", "tab", "-o", "-"} << "need --custom";
    QTest::newRow("no such logfile")
        << QStringList{"@demo", "--logfile", "9", "-o", "-"} << "there is no logfile 9";
    QTest::newRow("unwritable") << QStringList{"@demo", "-o", "@dir/missing/x.csv"}
                                << "Error writing file @dir/missing/x.csv";
}

void TestCliExport::failures() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // @demo stands for the demo logfile in the rows, because the data function runs before its
    // path can be written into the row.
    args.replaceInStrings(QStringLiteral("@demo"), fDemo);
    // A folder that does not exist, inside the test's own.
    args.replaceInStrings(QStringLiteral("@dir"), fDir.path());
    message.replace(QStringLiteral("@dir"), fDir.path());
    const Run r = Cli(QStringList{"export"} + args);
    // Every failure row must exit with 2, give its message on stderr and write not a single byte
    // to stdout.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.bytes.isEmpty());
}

// An export that does not fit on the disk fails with its reason and leaves the older file.
void TestCliExport::fullDiskKeepsOldFile() {
    // A directory of its own, so the final listing sees only this test's files, hidden ones
    // included.
    QTemporaryDir dir;
    const QString out = dir.filePath("old.csv");
    {
        QFile f(out);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an older export");
    }
    TCliSetup setup;
    // The limit given through TCliSetup is far below the export's size, so the write cannot
    // complete.
    setup.FileSizeLimit = 4096; // the export of logfile 0 takes about 30 kB
    const Run r = RunCli(QStringLiteral(TARVO_CLI), {"export", fDemo, "-o", out},
                         GermanCliEnvironment(), 30000, setup);
    QCOMPARE(r.code, 2);
    const QStringList lines = CliMessages(r.err);
    const QString prefix = "Error writing file " + out + ": ";
    // Exactly one message, and text must follow the prefix, so the reason for the failed write is
    // given.
    QVERIFY2(lines.size() == 1 && lines[0].startsWith(prefix) && lines[0].size() > prefix.size(),
             qPrintable(r.err));
    QCOMPARE(ReadAll(out), QByteArray("an older export"));
    // No temporary or partial file, hidden or not, may be left beside the old one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.csv"});
}

// Locales whose digits, separators or time texts Windows-1252 lacks: the bytes of the model,
// no "?" among them, and one line on stderr that says the C locale's form was taken.
void TestCliExport::localeWithoutBytes_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("note");
    for (const char* l : {"ar_EG", "fa_IR", "ja_JP", "el_GR", "th_TH"})
        QTest::newRow(l) << l << true;
    // fr_FR is the contrasting row: its export must still match the model byte for byte, but
    // stderr must stay empty.
    QTest::newRow("fr_FR") << "fr_FR" << false;
}

void TestCliExport::localeWithoutBytes() {
    QFETCH(QString, locale);
    QFETCH(bool, note);
    TTarvo tarvo;
    QCOMPARE(ReadFromFile(tarvo, fDemo), frOk);
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    {
        // The expected bytes come from the model under the same locale, and only inside this
        // block, so the CLI output must equal whatever the model writes for it.
        LocaleScope scope{QLocale(locale)};
        QVERIFY(WriteDataAsText(*tarvo.GetFile(2), CsvExportOptions(true, true), expected));
    }
    QVERIFY(!expected.data().contains('?'));
    // Instead of the German environment, both LC_ALL and LANG name the row's locale with UTF-8, so
    // the child takes its formats from that locale.
    const Run r = RunCli(QStringLiteral(TARVO_CLI), {"export", fDemo, "--logfile", "2", "-o", "-"},
                         {{"LC_ALL", locale + ".UTF-8"}, {"LANG", locale + ".UTF-8"}});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.bytes, expected.data());
    const QStringList lines = CliMessages(r.err);
    // This counts newlines in the raw stderr, so nothing beyond the one note line may appear, and
    // for fr_FR no line at all.
    QCOMPARE(r.err.count(u'\n'), note ? 1 : 0);
    if (note)
        QVERIFY2(lines.size() == 1 && lines[0].contains(QStringLiteral("C locale")),
                 qPrintable(r.err));
}

// German numbers between commas without a qualifier could not be split: refused, no file.
void TestCliExport::decimalCommaBetweenCommas() {
    const QString out = fDir.filePath("comma.txt");
    const QStringList args = {"export", fDemo, "--custom", "--delimiter", "comma", "-o", out};
    // With a comma delimiter and no qualifier the export is refused with exit 2, and the file must
    // not even be created.
    const Run r = Cli(args + QStringList{"--qualifier", "none"});
    QCOMPARE(r.code, 2);
    const QStringList lines = CliMessages(r.err);
    QVERIFY2(lines.size() == 1 && lines[0].contains(QStringLiteral("qualifier")),
             qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
    const Run quoted = Cli(args + QStringList{"--qualifier", "double"});
    QCOMPARE(quoted.code, 0);
    // With double quotes the same export succeeds and quotes every field, header included.
    QVERIFY(ReadAll(out).startsWith("\"Date\",\"Time\",\"Pressure [bar]\"\r\n\""));
}

QTEST_GUILESS_MAIN(TestCliExport)
#include "test_cli_export.moc"
