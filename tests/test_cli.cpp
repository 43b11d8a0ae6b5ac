// SPDX-License-Identifier: GPL-3.0-or-later
// tarvo-cli as a user runs it: info, dump, exit codes and one-line failures.
#include "logdata/Container.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "support/ChartFixture.h"
#include "support/CliRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
using Run = TCliRun;

Run Cli(const QStringList& Args) {
    return RunCli(QStringLiteral(TARVO_CLI), Args, GermanCliEnvironment());
}
} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void infoAndDump();
    void failures_data();
    void failures();
    void fullStdout_data();
    void fullStdout();
    void outputOntoInputRefused_data();
    void outputOntoInputRefused();
    void printNeedsPdfName();
    void dumpTimesAreTheExportTimes();
    void saveOnFullDiskKeepsOldFile();
    void wideRangePictureAndPrint_data();
    void wideRangePictureAndPrint();
    void noArgumentsUsageOnStderr();
    void closedStdout_data();
    void closedStdout();
    void streamTargets_data();
    void streamTargets();
    void drawsWithoutDisplay_data();
    void drawsWithoutDisplay();
    void namesThatAreNotUtf8();
    void portThatIsNoPortNamesTheReason();
    void controlCharactersEscaped();
    void printedLegendKeepsItsEntriesWhole();
    void endTimeBefore1899_data();
    void endTimeBefore1899();

private:
    // A recording of 60000 pressure points from 2026-03-15 00:00 at the sample-rate code
    // given: its dump and export are far more than a pipe holds.
    static void WriteLong(const QString& Name, int Samplerate = 5);
};

void TestCli::infoAndDump() {
    QTemporaryDir dir;
    const QString name = dir.filePath("demo.tvl");
    QCOMPARE(Cli({"make-demo", name}).code, 0);

    const Run info = Cli({"info", name});
    QCOMPARE(info.code, 0);
    QVERIFY2(info.err.isEmpty(), qPrintable(info.err));
    const QStringList lines = info.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[1], QStringLiteral("Device: TARVO LOG"));
    QCOMPARE(lines[4], QStringLiteral("Logfiles: 3"));
    QVERIFY2(lines[5].startsWith(QStringLiteral(
                 "#0  Start time: 14.03.2026 09:30:00  End time: 14.03.2026 09:35:00")),
             qPrintable(lines[5]));
    QVERIFY(lines[5].contains(QStringLiteral("Pressure Range: 0,000 ... 10,000 bar")));
    QVERIFY(lines[5].contains(QStringLiteral("Values: 1200  Samplerate: 250 ms")));
    QVERIFY(lines[7].contains(QStringLiteral("Temperature Range: -40,0 ... 85,0 \u00B0C")));
    QVERIFY(lines[7].contains(QStringLiteral("Pressure and temperature")));

    const Run dump = Cli({"dump", name, "--logfile", "2"});
    QCOMPARE(dump.code, 0);
    const QStringList rows = dump.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 1 + 900); // header and one row per pair
    QCOMPARE(rows[0], QStringLiteral("#\tDate/Time\tPressure [mbar]\tTemperature [\u00B0C]"));
    const QStringList first = rows[1].split(u'\t');
    QCOMPARE(first[0], QStringLiteral("1"));
    QCOMPARE(first[1], QStringLiteral("16.03.2026 09:30:00,000"));
    QCOMPARE(first[2], QStringLiteral("1000,0"));
    // Half a second apart: each row its own time.
    QCOMPARE(rows[2].split(u'\t')[1], QStringLiteral("16.03.2026 09:30:00,500"));
    QCOMPARE(rows[3].split(u'\t')[1], QStringLiteral("16.03.2026 09:30:01,000"));
    const Run pressureOnly = Cli({"dump", name});
    QCOMPARE(pressureOnly.out.split(u'\n', Qt::SkipEmptyParts)[1].split(u'\t')[3],
             QStringLiteral("- - -"));
}

void TestCli::failures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QStringList{"info", "@dir/missing/x.tvl"}
                                  << "cannot open @dir/missing/x.tvl";
    // Neither format's first string: not a recording, whatever its length.
    QTest::newRow("no recording") << QStringList{"info", "@zeros"} << "@zeros";
    QTest::newRow("/dev/zero") << QStringList{"info", "/dev/zero"} << "/dev/zero is not";
    // The reader's own text, once.
    QTest::newRow("damaged file") << QStringList{"info", "@damaged"}
                                  << "tarvo-cli: Error reading file @damaged\n";
    QTest::newRow("no such logfile")
        << QStringList{"dump", "@demo", "--logfile", "7"} << "there is no logfile 7";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command";
    QTest::newRow("no arguments") << QStringList{"info"} << "usage: tarvo-cli info";
    // A COM number no port can have is wrong usage, not a failure of the link.
    QTest::newRow("COM0") << QStringList{"identify", "--port", "COM0"} << "out of range";
    QTest::newRow("COM256") << QStringList{"download", "--port", "com256", "-o", "@demo"}
                            << "out of range";
    QTest::newRow("COM1000") << QStringList{"identify", "--port", "COM1000"} << "out of range";
}

void TestCli::failures() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString damaged = dir.filePath("damaged.tvl");
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromHex("0E000000540056004C00"));
    f.close();
    const QString demo = dir.filePath("demo.tvl");
    QCOMPARE(Cli({"make-demo", demo}).code, 0);
    const QString zeros = dir.filePath("zeros.tvl");
    QFile z(zeros);
    QVERIFY(z.open(QIODevice::WriteOnly));
    z.write(QByteArray(4096, '\0'));
    z.close();
    args.replaceInStrings("@damaged", damaged);
    args.replaceInStrings("@demo", demo);
    args.replaceInStrings("@zeros", zeros);
    args.replaceInStrings("@dir", dir.path());
    message.replace("@dir", dir.path()).replace("@zeros", zeros).replace("@damaged", damaged);
    const Run r = Cli(args);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QCOMPARE(r.err.count(u'\n'), 1); // one line
    QVERIFY2(r.err.contains(message), qPrintable(r.err));

    const Run help = Cli({"--help"});
    QCOMPARE(help.code, 0);
    for (const char* cmd : {"info FILE.tvl", "dump FILE.tvl [--logfile N]"})
        QVERIFY(help.out.contains(cmd));
}

// A command whose output goes to a full device fails with its reason, whatever it wrote.
void TestCli::fullStdout_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("info") << QStringList{"info", "@demo"};
    QTest::newRow("dump") << QStringList{"dump", "@demo", "--logfile", "2"};
    QTest::newRow("props") << QStringList{"props", "@demo"};
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("export") << QStringList{"export", "@demo", "-o", "-"};
}

void TestCli::fullStdout() {
    QFETCH(QStringList, args);
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full");
    QTemporaryDir dir;
    const QString demo = dir.filePath("demo.tvl");
    QCOMPARE(Cli({"make-demo", demo}).code, 0);
    args.replaceInStrings("@demo", demo);
    TCliSetup setup;
    setup.StdoutFile = QStringLiteral("/dev/full");
    const Run r = RunCli(QStringLiteral(TARVO_CLI), args, GermanCliEnvironment(), 30000, setup);
    QCOMPARE(r.code, 2);
    QCOMPARE(r.err.count(u'\n'), 1);
    const QStringList lines = CliMessages(r.err);
    QCOMPARE(lines.size(), 1);
    // The reason follows the colon.
    const QString prefix = QStringLiteral("Error writing to standard output: ");
    QVERIFY2(lines[0].startsWith(prefix) && lines[0].size() > prefix.size(), qPrintable(r.err));
}

// An output that is the input, by any name, is refused before anything is written.
void TestCli::outputOntoInputRefused_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("output");
    for (const char* command : {"export", "picture", "print"}) {
        const QString c = QString::fromLatin1(command);
        QTest::addRow("%s, same name", command) << c << "@input";
        QTest::addRow("%s, other path", command) << c << "@dir/sub/../v.tvl";
        QTest::addRow("%s, symbolic link", command) << c << "@symlink";
        QTest::addRow("%s, hard link", command) << c << "@hardlink";
    }
}

void TestCli::outputOntoInputRefused() {
    QFETCH(QString, command);
    QFETCH(QString, output);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("sub"));
    const QString input = dir.filePath("v.tvl");
    QCOMPARE(Cli({"make-demo", input}).code, 0);
    // The links carry the extension the command asks for, so only the sameness is refused.
    const QString ext = command == "export" ? "txt" : "pdf";
    const QString symlink = dir.filePath("link." + ext), hardlink = dir.filePath("hard." + ext);
    QVERIFY(QFile::link(input, symlink));
    QCOMPARE(::link(QFile::encodeName(input).constData(), QFile::encodeName(hardlink).constData()),
             0);
    QFile f(input);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    output.replace("@input", input).replace("@dir", dir.path());
    output.replace("@symlink", symlink).replace("@hardlink", hardlink);
    const Run r = Cli({command, input, "-o", output});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("tarvo-cli: ") && r.err.contains("is the input file"),
             qPrintable(r.err));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(QFileInfo(symlink).isSymLink());
}

// print writes a PDF, so the name has to say so.
void TestCli::printNeedsPdfName() {
    QTemporaryDir dir;
    const QString demo = dir.filePath("demo.tvl");
    QCOMPARE(Cli({"make-demo", demo}).code, 0);
    for (const char* name : {"page.png", "page", "page.pdf.txt"}) {
        const QString out = dir.filePath(QString::fromLatin1(name));
        const Run r = Cli({"print", demo, "-o", out});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("the output name must end in .pdf"), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
    }
    const QString upper = dir.filePath("PAGE.PDF");
    QCOMPARE(Cli({"print", demo, "-o", upper}).code, 0);
    QFile pdf(upper);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(5) == "%PDF-");
}

// dump and export give every point the same time: at 333 ms the exact milliseconds, and a
// point at exactly midnight keeps its time like every other row.
void TestCli::dumpTimesAreTheExportTimes() {
    QTemporaryDir dir;
    const QString name = dir.filePath("333ms.tvl");
    WriteLong(name, 3); // 333 ms
    const Run dump = Cli({"dump", name});
    QCOMPARE(dump.code, 0);
    const QString csv = dir.filePath("333ms.csv");
    const Run exp = Cli({"export", name, "--no-header", "-o", csv});
    QCOMPARE(exp.code, 0);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QStringList rows = dump.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 1 + 60000);
    QCOMPARE(lines.size(), 60000);
    rows.removeFirst();
    int differ = 0;
    QString first;
    for (int k = 0; k < 60000; ++k) {
        const QStringList d = rows[k].split(u'\t'), e = lines[k].split(u';');
        const QString exportTime = e[0] + u' ' + e[1];
        if (d[1] != exportTime || d[2] != e[2]) {
            if (!differ++) first = rows[k] + QStringLiteral(" / ") + lines[k];
        }
    }
    QVERIFY2(differ == 0,
             qPrintable(QStringLiteral("%1 rows differ, first: %2").arg(differ).arg(first)));
    QCOMPARE(rows[0].split(u'\t')[1], QStringLiteral("15.03.2026 00:00:00,000"));
    QCOMPARE(rows[59999].split(u'\t')[1], QStringLiteral("15.03.2026 05:32:59,667"));
}

// A recording that does not fit on the disk is not saved in part over an older file.
void TestCli::saveOnFullDiskKeepsOldFile() {
    QTemporaryDir dir;
    const QString name = dir.filePath("demo.tvl");
    const QByteArray before = "an older recording";
    {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    TCliSetup setup;
    setup.FileSizeLimit = 4096; // the demo takes about 8 kB
    const Run r = RunCli(QStringLiteral(TARVO_CLI), {"make-demo", name}, {}, 30000, setup);
    QCOMPARE(r.code, 2);
    QVERIFY2(CliMessages(r.err).size() == 1 && r.err.contains("Error writing file " + name),
             qPrintable(r.err));
    QFile f(name);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"demo.tvl"});
}

void TestCli::wideRangePictureAndPrint_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("bar");
    QTest::newRow("0..100 bar in Pa") << 4 << 100.0;
    QTest::newRow("0..1000 bar in Pa") << 4 << 1000.0;
    QTest::newRow("0..1000 bar in mmH2O") << 8 << 1000.0;
}

// A wide range in a small unit (10^8 Pa) draws with as few scale ticks as any other range:
// the picture and the page come out, and no run of the tool takes more than a little memory.
void TestCli::wideRangePictureAndPrint() {
    QFETCH(int, unit);
    QFETCH(double, bar);
    QTemporaryDir dir;
    TTarvo device;
    TLogfile& L = *device.GetFile(0);
    FillChartFixture(L);
    L.SetPressunit(std::uint8_t(unit));
    L.SetPMAX(bar);
    device.SetLoadedFileCount(1);
    const QString tvl = dir.filePath("wide.tvl");
    QCOMPARE(SaveToFile(device, 0, true, tvl), frOk);

    for (const QString& out : {dir.filePath("wide.png"), dir.filePath("wide.svg")}) {
        const Run r = Cli({"picture", tvl, "-o", out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(out).size() > 0);
    }
    const QString pdf = dir.filePath("wide.pdf");
    const Run r = Cli({"print", tvl, "-o", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(QFileInfo(pdf).size() > 0);

    // The largest resident size of any finished run of the tool so far, in kB.
    rusage usage{};
    QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
    QVERIFY2(usage.ru_maxrss < 300 * 1024, qPrintable(QString::number(usage.ru_maxrss)));
}

void TestCli::WriteLong(const QString& Name, int Samplerate) {
    TTarvo tarvo;
    TLogfile& f = *tarvo.GetFile(0);
    f.SetMeasurands(0);
    f.SetSamplerate(std::uint8_t(Samplerate));
    f.SetPMIN(0);
    f.SetPMAX(10);
    for (int i = 0; i < 60000; ++i)
        f.AddData(std::uint16_t(6554 + (i * 7) % 52428));
    TDateTime start = 0;
    QVERIFY(TryEncodeDateTime({2026, 3, 15, 0, 0, 0, 0}, start));
    f.SetStartTime(start);
    tarvo.SetLoadedFileCount(1);
    QCOMPARE(SaveToFile(tarvo, 0, true, Name), frOk);
}

// Without a command the usage goes where errors go: stdout is for data.
void TestCli::noArgumentsUsageOnStderr() {
    const Run r = Cli({});
    QCOMPARE(r.code, 2);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.startsWith("Usage: tarvo-cli COMMAND"), qPrintable(r.err));
}

// A reader that goes away (| head) is a failed output as a full one is: a message and exit 2,
// never death by SIGPIPE.
void TestCli::closedStdout_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("dump") << QStringList{"dump", "@long"};
    QTest::newRow("export -o -") << QStringList{"export", "@long", "-o", "-"};
    QTest::newRow("export -o /dev/stdout") << QStringList{"export", "@long", "-o", "/dev/stdout"};
}

void TestCli::closedStdout() {
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    const QString name = dir.filePath("long.tvl");
    WriteLong(name);
    args.replaceInStrings("@long", name);
    const QString script =
        QStringLiteral("\"$0\" \"$@\" | head -c 100 >/dev/null; exit \"${PIPESTATUS[0]}\"");
    // The C locale: the system's reason is English whatever the machine's, and bash has no
    // locale of its own to warn about.
    const Run r =
        RunCli(QStringLiteral("bash"), QStringList{"-c", script, QStringLiteral(TARVO_CLI)} + args,
               {{QStringLiteral("LC_ALL"), QStringLiteral("C")}});
    QCOMPARE(r.code, 2);
    const QStringList lines = CliMessages(r.err);
    QVERIFY2(r.err.count(u'\n') == 1 && lines.size() == 1, qPrintable(r.err));
    QVERIFY2(lines[0].contains(QLatin1String("Broken pipe")), qPrintable(r.err));
}

// An output that exists and is no regular file (a FIFO, a device) is written in place: a
// save file would put a regular file in its place, and the reader would get nothing.
void TestCli::streamTargets_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // fifo, null or full
    QTest::addColumn<QByteArray>("magic");
    for (const char* kind : {"fifo", "null", "full"}) {
        QTest::addRow("export, %s", kind) << "export"
                                          << "out.csv" << kind << QByteArray("Date;");
        QTest::addRow("make-demo, %s", kind)
            << "make-demo"
            << "out.tvl" << kind << QByteArray("\x0e\0\0\0T\0V\0L\0", 10);
        QTest::addRow("picture, %s", kind) << "picture"
                                           << "out.svg" << kind << QByteArray("<?xml");
        QTest::addRow("print, %s", kind) << "print"
                                         << "out.pdf" << kind << QByteArray("%PDF-");
    }
}

void TestCli::streamTargets() {
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QByteArray, magic);
    QTemporaryDir dir;
    const QString demo = dir.filePath("demo.tvl");
    QCOMPARE(Cli({"make-demo", demo}).code, 0);
    const QString target = dir.filePath(name);
    const QByteArray path = QFile::encodeName(target);
    QProcess reader;
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        reader.setStandardOutputFile(dir.filePath("got"));
        reader.start(QStringLiteral("cat"), {target});
        QVERIFY(reader.waitForStarted());
    } else if (::mknod(path.constData(), S_IFCHR | 0666, makedev(1, kind == "null" ? 3 : 7)) != 0) {
        QSKIP("device nodes cannot be made here");
    }
    QStringList args{command, demo, "-o", target};
    if (command == "make-demo") args = QStringList{command, target};
    const Run r = Cli(args);
    if (kind == "fifo" && !reader.waitForFinished(5000)) reader.kill();
    struct stat st = {};
    QCOMPARE(::stat(path.constData(), &st), 0);
    QVERIFY2(kind == "fifo" ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode), "replaced by a file");
    if (kind == "full") {
        QCOMPARE(r.code, 2);
        QCOMPARE(r.err.count(u'\n'), 1);
        QVERIFY2(r.err.contains(target), qPrintable(r.err));
        return;
    }
    QVERIFY2(r.code == 0, qPrintable(r.err));
    if (kind != "fifo") return;
    const QByteArray got = ReadAll(dir.filePath("got"));
    QVERIFY2(got.startsWith(magic), got.left(20).toHex().constData());
    // The text and the recording are the bytes a regular file gets.
    if (command == "export" || command == "make-demo") {
        const QString file = dir.filePath("regular-" + name);
        QStringList regular{command, demo, "-o", file};
        if (command == "make-demo") regular = QStringList{command, file};
        QCOMPARE(Cli(regular).code, 0);
        QCOMPARE(got, ReadAll(file));
    }
}

// The chart is drawn offscreen whatever platform the environment names: without a display
// another one would abort.
void TestCli::drawsWithoutDisplay_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("platform");
    for (const char* command : {"print", "picture"})
        for (const char* platform : {"xcb", "wayland", "wayland;xcb"})
            QTest::addRow("%s, %s", command, platform) << command << platform;
}

void TestCli::drawsWithoutDisplay() {
    QFETCH(QString, command);
    QFETCH(QString, platform);
    QTemporaryDir dir;
    const QString demo = dir.filePath("demo.tvl");
    QCOMPARE(Cli({"make-demo", demo}).code, 0);
    const QString out = dir.filePath(command == "print" ? "page.pdf" : "chart.png");
    auto env = GermanCliEnvironment();
    env.push_back({"QT_QPA_PLATFORM", platform});
    env.push_back({"DISPLAY", ""});
    env.push_back({"WAYLAND_DISPLAY", ""});
    const Run r = RunCli(QStringLiteral(TARVO_CLI), {command, demo, "-o", out}, env);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(QFileInfo(out).size() > 0);
}

namespace {
// The bytes of a file whose name Qt cannot hold.
QByteArray ReadRaw(const QByteArray& Name) {
    QByteArray data;
    const int fd = ::open(Name.constData(), O_RDONLY);
    if (fd < 0) return "unreadable";
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        data.append(buf, n);
    ::close(fd);
    return data;
}

// The entries of a folder, whatever their names (Qt leaves out those it cannot hold).
int RawEntries(const QByteArray& Folder) {
    int n = 0;
    if (DIR* d = ::opendir(Folder.constData())) {
        while (const dirent* e = ::readdir(d))
            n += qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0;
        ::closedir(d);
    }
    return n;
}

// Removes the files of a folder, whatever their names.
void RemoveRaw(const QByteArray& Folder) {
    if (DIR* d = ::opendir(Folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                ::unlink((Folder + e->d_name).constData());
        ::closedir(d);
    }
}
} // namespace

// Names that are not UTF-8 are taken as the bytes given: read, and written under that name,
// new or replacing an older file, with nothing else left in the folder.
void TestCli::namesThatAreNotUtf8() {
    QTemporaryDir dir;
    // Run in the folder; $0 is the tool, the names are made by printf ('\351' is 0xE9).
    const auto sh = [&](const QString& Script) {
        return RunCli(QStringLiteral("bash"),
                      {"-c", "cd \"$1\" && " + Script, QStringLiteral(TARVO_CLI), dir.path()});
    };
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    Run r = sh(R"sh("$0" make-demo "$(printf 'latin\351.tvl')")sh");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(ReadRaw(folder + "latin\xe9.tvl").startsWith(QByteArray("\x0e\0\0\0T\0V\0L\0", 10)));
    r = sh(R"sh("$0" info "$(printf 'latin\351.tvl')")sh");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith("File: latin\\xe9.tvl\n"), qPrintable(r.out));

    const Run expected = sh(R"sh("$0" export "$(printf 'latin\351.tvl')" --logfile 2 -o -)sh");
    QCOMPARE(expected.code, 0);
    for (int run = 1; run <= 2; ++run) { // a new file, then one replaced
        r = sh(
            R"sh("$0" export "$(printf 'latin\351.tvl')" --logfile 2 -o "$(printf 'o\377.csv')")sh");
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(ReadRaw(folder + "o\xff.csv"), expected.bytes);
    }
    r = sh(R"sh("$0" print "$(printf 'latin\351.tvl')" -o "$(printf 'page\377.pdf')")sh");
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(ReadRaw(folder + "page\xff.pdf").startsWith("%PDF-"));
    // A file only read leaves nothing beside it, even when the process is killed while it
    // reads: the size limit of its standard output kills it at its first write there.
    r = sh(R"sh(ulimit -f 1; "$0" export "$(printf 'latin\351.tvl')" --logfile 2 -o - >cut.txt)sh");
    QVERIFY(r.code != 0);
    QVERIFY(QFile::remove(dir.filePath("cut.txt")));
    QCOMPARE(RawEntries(folder), 3);

    // A message names the file as it was given.
    r = sh(R"sh("$0" info "$(printf 'missing\351.tvl')")sh");
    RemoveRaw(folder);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.startsWith("tarvo-cli: cannot open missing\\xe9.tvl: "), qPrintable(r.err));
}

// A path that is no serial port: the program's message, and beside it the system's reason.
void TestCli::portThatIsNoPortNamesTheReason() {
    QTemporaryDir dir;
    const QString file = dir.filePath("tty");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    for (const QString& port : {QStringLiteral("/dev/null"), file}) {
        const Run r = Cli({"identify", "--port", port});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err.count(u'\n'), 1);
        const QString prefix =
            QStringLiteral("tarvo-cli: Error opening COM Port or COM Port already in use. (");
        QVERIFY2(r.err.startsWith(prefix) && r.err.endsWith(")\n") &&
                     r.err.size() > prefix.size() + 3,
                 qPrintable(r.err));
    }
}

// Texts of a file reach the terminal with their control characters escaped.
void TestCli::controlCharactersEscaped() {
    QTemporaryDir dir;
    const QString name = dir.filePath("esc.tvl");
    {
        TTarvo tarvo;
        tarvo.SetDeviceId(QStringLiteral("TARVO\x1b[31mRED"));
        TLogfile& f = *tarvo.GetFile(0);
        f.SetMeasurands(0);
        f.SetSamplerate(5);
        f.SetPressunit(32); // the user unit
        f.SetUserUnitFactor(1.0L);
        f.SetUserUnitString(QStringLiteral("u\x1b]0;x\x07"));
        f.SetPMAX(10);
        for (int i = 0; i < 3; ++i)
            f.AddData(std::uint16_t(6554 + i));
        f.SetFileInfo(0, QStringLiteral("1;Si\rte;Well\x9b"
                                        "7"));
        tarvo.SetLoadedFileCount(1);
        QCOMPARE(SaveToFile(tarvo, 0, true, name), frOk);
    }
    for (const char* command : {"info", "props", "dump"}) {
        const Run r = Cli({command, name});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        for (const QChar c : r.out)
            QVERIFY2(c == u'\n' || c == u'\t' ||
                         (c >= u' ' && c != u'\x7f' && (c.unicode() < 0x80 || c.unicode() >= 0xa0)),
                     qPrintable(QStringLiteral("%1: U+%2").arg(command).arg(c.unicode(), 4, 16)));
        QVERIFY2(r.out.contains("\\x"), qPrintable(r.out));
    }
    QVERIFY(Cli({"info", name}).out.contains("Device: TARVO\\x1b[31mRED\n"));
    QVERIFY(Cli({"props", name}).out.contains("[x] Si\\x0dte\tWell\\x9b7\n"));
}

// Five logfiles side by side give ten legend entries, more than one row of the page holds:
// the legend takes as many rows as it needs, and no entry is cut off.
void TestCli::printedLegendKeepsItsEntriesWhole() {
    QTemporaryDir dir;
    const QString name = dir.filePath("five.tvl");
    {
        TTarvo tarvo;
        for (int k = 0; k < 5; ++k) {
            TLogfile& f = *tarvo.GetFile(k);
            FillChartFixture(f);
            f.SetSensorSerialNo(4711 + k);
        }
        tarvo.SetLoadedFileCount(5);
        QCOMPARE(SaveToFile(tarvo, 0, true, name), frOk);
    }
    const QString pdf = dir.filePath("five.pdf");
    const Run r = Cli({"print", name, "--logfile", "0,1,2,3,4", "-o", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!text.waitForStarted()) QSKIP("pdftotext is not installed");
    QVERIFY(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (int k = 0; k < 5; ++k)
        for (const char* measurand : {"Pressure", "Temperature"}) {
            const QString entry = QStringLiteral("S/N %1: %2 ").arg(4711 + k).arg(measurand);
            QVERIFY2((page + u' ').contains(entry),
                     qPrintable(entry + QStringLiteral(" in ") + page));
        }
}

// A logfile that starts before 1899-12-30 (a negative day count): info's line and its JSON give
// the same end, start + points x interval.
void TestCli::endTimeBefore1899_data() {
    QTest::addColumn<QDateTime>("start");
    for (const QDateTime& t : {QDateTime(QDate(1899, 12, 28), QTime(10, 0), Qt::UTC),
                               QDateTime(QDate(1899, 12, 29), QTime(23, 59), Qt::UTC),
                               QDateTime(QDate(1850, 7, 1), QTime(6, 30), Qt::UTC),
                               QDateTime(QDate(1000, 6, 15), QTime(12, 0), Qt::UTC),
                               QDateTime(QDate(300, 3, 1), QTime(0, 0), Qt::UTC),
                               QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC)})
        QTest::newRow(qPrintable(t.toString(Qt::ISODate))) << t;
}

void TestCli::endTimeBefore1899() {
    QFETCH(QDateTime, start);
    QTemporaryDir dir;
    const QString name = dir.filePath("old.tvl");
    {
        TTarvo tarvo;
        TLogfile& f = *tarvo.GetFile(0);
        f.SetMeasurands(0);
        f.SetSamplerate(5); // 1 s
        f.SetPMAX(10);
        for (int i = 0; i < 90; ++i)
            f.AddData(std::uint16_t(6554 + i));
        TDateTime t = 0;
        QVERIFY(TryEncodeDateTime({start.date().year(), start.date().month(), start.date().day(),
                                   start.time().hour(), start.time().minute(), 0, 0},
                                  t));
        f.SetStartTime(t);
        tarvo.SetLoadedFileCount(1);
        QCOMPARE(SaveToFile(tarvo, 0, true, name), frOk);
    }
    const QDateTime end = start.addSecs(90);
    const Run json = Cli({"info", "--json", name});
    QCOMPARE(json.code, 0);
    const QString isoEnd = end.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    QVERIFY2(json.out.contains("\"end\": \"" + isoEnd + '"'), qPrintable(json.out));
    const Run text = Cli({"info", name});
    QCOMPARE(text.code, 0);
    const QString textEnd = QLocale(QStringLiteral("de_DE")).toString(end, "dd.MM.yyyy HH:mm:ss");
    QVERIFY2(text.out.contains("  End time: " + textEnd + "  "), qPrintable(text.out));
}

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
