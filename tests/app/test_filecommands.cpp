// SPDX-License-Identifier: GPL-3.0-or-later
// The file commands on their own, against a window stand-in that records what it is asked.
#include "ScriptedDialogs.h"
#include "app/FileCommands.h"
#include "app/SettingsForm.h"
#include "device/DeviceOps.h"
#include "logdata/Container.h"
#include "protocol/Tarvo.h"
#include "support/ScriptedResponder.h"

#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>

namespace {
class TFakeHost : public IFileHost {
public:
    explicit TFakeHost(TTarvo& Tarvo) : fTarvo(Tarvo) {}
    TAppState& State() override { return fState; }
    std::uint8_t Flags() const { return fState.Flags(); }
    int GetIndex() const override { return Index; }
    int SelectedFile() const override { return Selected; }
    QList<int> SelectedFiles() const override {
        return Several.isEmpty() ? IFileHost::SelectedFiles() : Several;
    }
    void SelectFile(int I) override { Calls << QStringLiteral("Select %1").arg(I); }
    void updateFileView() override {
        Calls << QStringLiteral("List %1").arg(fTarvo.LoadedFileCount());
    }
    void UpdateControls() override { Calls << QStringLiteral("Controls"); }
    void Clear() override {
        // What the view would still show at this moment.
        Calls << QStringLiteral("Clear %1").arg(fTarvo.LoadedFileCount());
        fTarvo.Clear();
    }
    void CloseConnection() override { Calls << QStringLiteral("Close"); }
    void ShowNoLogfiles() override {
        Calls << QStringLiteral("NoLogfiles %1").arg(fTarvo.GetFile(0)->Count());
    }
    void FileShown(const QString& File) override {
        Calls << QStringLiteral("Shown ") + QFileInfo(File).fileName();
    }
    void FileAdded(const QString& File) override {
        Calls << QStringLiteral("Added ") + QFileInfo(File).fileName();
    }
    void RecentFilesChanged() override { ++RecentChanges; }

    int Index = -1;
    int Selected = -1;
    QList<int> Several; // several list entries selected, the first selected first
    QStringList Calls;
    int RecentChanges = 0;

private:
    TTarvo& fTarvo;
    TAppState fState{[this] { Calls << QStringLiteral("Switch"); }};
};
} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT
    QTemporaryDir fTemp;

    // A file of Count logfiles whose sensor serial numbers count up from Serial, of the
    // instrument Instrument.
    QString MakeFile(const QString& Name, int Count, int Serial = 7000, int Instrument = 0) {
        TTarvo t;
        t.SetSerial(Instrument);
        for (int i = 0; i < Count; ++i) {
            TLogfile& f = *t.GetFile(i);
            f.SetMeasurands(0);
            f.SetSensorSerialNo(Serial + i);
            for (int k = 0; k < 4; ++k)
                f.AddData(std::uint16_t(6554 + k));
        }
        t.SetLoadedFileCount(std::uint8_t(Count));
        const QString path = fTemp.filePath(Name);
        if (SaveToFile(t, 0, true, path) != frOk) qFatal("cannot write the test file");
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(fTemp.isValid());
        IsolateWindowEnvironment(fTemp);
    }

    // Open: question first, then the connection ends and everything held goes before the
    // read, and the window is told to show what was read.
    void openOrder() {
        TTarvo tarvo;
        TAppSettings settings;
        TFakeHost host(tarvo);
        TFileCommands files(host, tarvo, settings);
        ScriptedDialogs dialogs;
        ScriptedResponder messages;
        const QString file = MakeFile(QStringLiteral("three.tvl"), 3);
        dialogs.Expect(QStringLiteral("Open TarvoView file"), file);
        files.Open();
        QCOMPARE(host.Calls, QStringList({"Close", "Clear 0", "Shown three.tvl", "Controls",
                                          "Switch", "List 3"}));
        QCOMPARE(host.Flags(), std::uint8_t(asLogData | asHasLogger));
        // An exchange running: nothing is asked, nothing opened.
        host.Calls.clear();
        host.State().Change(asBusy);
        host.Calls.clear();
        files.Open();
        QVERIFY(host.Calls.isEmpty());
    }

    // Dragged URLs: local .tvl files in their order, whatever the case of the extension;
    // anything else is no file to open.
    void droppedLogFiles_data() {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("two logs") << QStringList{"file:///d/a.tvl", "file:///d/B.TVL"}
                                  << QStringList{"/d/a.tvl", "/d/B.TVL"};
        QTest::newRow("others left out") << QStringList{"file:///d/notes.txt", "file:///d/a.tvl",
                                                        "file:///d/tvl", "file:///d/a.tvl.bak"}
                                         << QStringList{"/d/a.tvl"};
        QTest::newRow("not local") << QStringList{"https://example.org/a.tvl"} << QStringList{};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void droppedLogFiles() {
        QFETCH(QStringList, urls);
        QFETCH(QStringList, files);
        QMimeData data;
        QList<QUrl> list;
        for (const QString& u : urls)
            list << QUrl(u);
        data.setUrls(list);
        QCOMPARE(DroppedLogFiles(data), files);
    }

    // Several files on the command line: the first opens, the logfiles of the others follow
    // it in the list while there is room; a file that cannot be opened is told and skipped.
    void severalArguments_data() {
        QTest::addColumn<QStringList>("names");  // files made by the test, or missing
        QTest::addColumn<QList<int>>("serials"); // the slots afterwards
        QTest::addColumn<QStringList>("errors"); // the messages, by their beginning
        QTest::addColumn<QString>("shown");      // the host's calls about files
        QTest::newRow("two files") << QStringList{"a2", "b3"} << QList<int>{100, 101, 200, 201, 202}
                                   << QStringList{} << "Shown a2.tvl, Added b3.tvl";
        QTest::newRow("a missing one between")
            << QStringList{"a2", "missing", "b3"} << QList<int>{100, 101, 200, 201, 202}
            << QStringList{"Error opening file "} << "Shown a2.tvl, Added b3.tvl";
        QTest::newRow("the first missing")
            << QStringList{"missing", "b3"} << QList<int>{200, 201, 202}
            << QStringList{"Error opening file "} << "Shown b3.tvl";
        QTest::newRow("no room for a file, the next fits")
            << QStringList{"a2", "f15", "c1"} << QList<int>{100, 101, 300}
            << QStringList{"f15.tvl was not opened"} << "Shown a2.tvl, Added c1.tvl";
        QTest::newRow("exactly full")
            << QStringList{"a2", "e14"} << QList<int>{100, 101, 400, 401, 402, 403, 404, 405,
                                                      406, 407, 408, 409, 410, 411, 412, 413}
            << QStringList{} << "Shown a2.tvl, Added e14.tvl";
        QTest::newRow("another instrument's file is not added")
            << QStringList{"a2", "x1", "c1"} << QList<int>{100, 101, 300}
            << QStringList{"x1.tvl was not opened: it comes from another instrument"}
            << "Shown a2.tvl, Added c1.tvl";
        QTest::newRow("a damaged file is skipped")
            << QStringList{"a2", "damaged", "c1"} << QList<int>{100, 101, 300}
            << QStringList{"Error reading file "} << "Shown a2.tvl, Added c1.tvl";
    }
    void severalArguments() {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, serials);
        QFETCH(QStringList, errors);
        QFETCH(QString, shown);
        const QMap<QString, QPair<int, int>> made{{"a2", {2, 100}},
                                                  {"b3", {3, 200}},
                                                  {"c1", {1, 300}},
                                                  {"e14", {14, 400}},
                                                  {"f15", {15, 500}}};
        QStringList args;
        for (const QString& n : names) {
            const QString path = fTemp.filePath(n + QStringLiteral(".tvl"));
            if (made.contains(n))
                MakeFile(n + QStringLiteral(".tvl"), made[n].first, made[n].second);
            if (n == QLatin1String("x1")) MakeFile(QStringLiteral("x1.tvl"), 1, 600, 424242);
            if (n == QLatin1String("damaged")) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("TVL_2.00.00.00 but not much else");
            }
            args << path;
        }
        TTarvo tarvo;
        TAppSettings settings;
        TFakeHost host(tarvo);
        TFileCommands files(host, tarvo, settings);
        ScriptedResponder messages;
        for (const QString& e : errors)
            messages.Expect(mtError, e);
        if (names.contains(QStringLiteral("missing")))
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("no such file: .*missing")));
        files.OpenArgument(args);
        QList<int> held;
        for (int i = 0; i < tarvo.LoadedFileCount(); ++i)
            held << tarvo.GetFile(i)->SensorSerialNo();
        QCOMPARE(held, serials);
        QStringList fileCalls;
        for (const QString& c : host.Calls)
            if (c.startsWith(QLatin1String("Shown")) || c.startsWith(QLatin1String("Added")))
                fileCalls << c;
        QCOMPARE(fileCalls.join(QStringLiteral(", ")), shown);
        // The list shows them all at the end, and nothing opened is unsaved.
        QCOMPARE(host.Calls.last(), QStringLiteral("List %1").arg(serials.size()));
        QCOMPARE(host.Flags(), std::uint8_t(asLogData | asHasLogger));
        QVERIFY(!tarvo.Changed());
        QCOMPARE(settings.RecentFiles.size(), fileCalls.size());
    }

    // A drop asks as Open does; Cancel opens nothing, No drops what was held for the files.
    void dropAsksFirst() {
        TTarvo tarvo;
        TAppSettings settings;
        TFakeHost host(tarvo);
        TFileCommands files(host, tarvo, settings);
        QCOMPARE(ReadFromFile(tarvo, MakeFile(QStringLiteral("held.tvl"), 1, 900)), frOk);
        tarvo.GetFile(0)->AddData(6554); // unsaved
        host.State().Change(asLogData | asHasLogger);
        const QStringList dropped{MakeFile(QStringLiteral("d1.tvl"), 1, 10),
                                  MakeFile(QStringLiteral("d2.tvl"), 2, 20)};
        ScriptedResponder messages;
        messages.Expect(mtConfirmation, QStringLiteral("Save loaded Device Logger Memory Data?"),
                        mbCancel);
        host.Calls.clear();
        files.OpenDropped(dropped);
        QCOMPARE(tarvo.GetFile(0)->SensorSerialNo(), 900);
        QVERIFY(host.Calls.isEmpty());
        messages.Expect(mtConfirmation, QStringLiteral("Save loaded Device Logger Memory Data?"),
                        mbNo);
        files.OpenDropped(dropped);
        QCOMPARE(host.Calls.mid(0, 3), QStringList({"Close", "Clear 1", "Shown d1.tvl"}));
        QCOMPARE(int(tarvo.LoadedFileCount()), 3);
        QCOMPARE(tarvo.GetFile(2)->SensorSerialNo(), 21);
        QCOMPARE(settings.LastDir, FolderOf(dropped[0]));
        // The latest first: the second file entered the list after the first.
        QCOMPARE(settings.RecentFiles.mid(0, 2),
                 QStringList({QFileInfo(dropped[1]).absoluteFilePath(),
                              QFileInfo(dropped[0]).absoluteFilePath()}));
    }

    // Files opened and saved enter the recent list; an entry whose file is gone is removed
    // with a message, and nothing else happens.
    void recentFiles() {
        TTarvo tarvo;
        TAppSettings settings;
        TFakeHost host(tarvo);
        TFileCommands files(host, tarvo, settings);
        ScriptedDialogs dialogs;
        ScriptedResponder messages;
        const QString opened = MakeFile(QStringLiteral("recent-open.tvl"), 1);
        dialogs.Expect(QStringLiteral("Open TarvoView file"), opened);
        files.Open();
        host.State().Change(asLogData | asHasLogger);
        const QString saved = fTemp.filePath(QStringLiteral("recent-saved.tvl"));
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), saved);
        QVERIFY(files.SaveLogdata(true));
        QCOMPARE(settings.RecentFiles, QStringList({saved, opened}));
        QVERIFY(host.RecentChanges >= 2);

        const QString gone = fTemp.filePath(QStringLiteral("recent-gone.tvl"));
        settings.AddRecentFile(gone);
        host.Calls.clear();
        const int changes = host.RecentChanges;
        messages.Expect(mtWarning, QStringLiteral("The file ") + gone + " no longer exists");
        files.OpenRecent(gone);
        QCOMPARE(settings.RecentFiles, QStringList({saved, opened}));
        QCOMPARE(host.RecentChanges, changes + 1);
        QVERIFY(host.Calls.isEmpty()); // nothing asked, nothing dropped

        // An entry that exists opens as the file chosen in Open, and moves to the front.
        files.OpenRecent(opened);
        QCOMPARE(host.Calls, QStringList({"Close", "Clear 1", "Shown recent-open.tvl", "Controls",
                                          "Switch", "List 1"}));
        QCOMPARE(settings.RecentFiles, QStringList({opened, saved}));
    }

    // Delete: a slot removed while others stay; the last one only after the warning, and
    // the view is told to show nothing once the slots are empty.
    void deleteTellsTheView() {
        TTarvo tarvo;
        TAppSettings settings;
        TFakeHost host(tarvo);
        TFileCommands files(host, tarvo, settings);
        QCOMPARE(ReadFromFile(tarvo, MakeFile(QStringLiteral("two.tvl"), 2)), frOk);
        host.State().Change(asLogData | asHasLogger);
        host.Calls.clear();
        ScriptedResponder messages;
        files.Delete(); // nothing selected: nothing deleted
        QCOMPARE(int(tarvo.LoadedFileCount()), 2);
        QVERIFY(!LogfilesChanged(tarvo));
        host.Selected = 0;
        files.Delete();
        QCOMPARE(host.Calls, QStringList({"List 1", "Select 0"}));
        QCOMPARE(tarvo.GetFile(0)->SensorSerialNo(), 7001);
        // The list no longer is its file's: unsaved, also after the live recording was saved.
        QVERIFY(LogfilesChanged(tarvo));
        messages.Expect(mtConfirmation, QStringLiteral("Save loaded Device Logger Memory Data?"),
                        mbCancel);
        QVERIFY(!files.CheckClearLogdata());
        tarvo.LiveData().SetMeasurands(2);
        for (int k = 0; k < 6; ++k)
            tarvo.LiveData().AddData(std::uint16_t(6554 + k));
        ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Save Live Data as TarvoView File"),
                       fTemp.filePath(QStringLiteral("two-live.tvl")));
        QVERIFY(files.SaveLiveData());
        QVERIFY(LogfilesChanged(tarvo));
        host.Calls.clear();
        messages.Expect(mtWarning, QStringLiteral("If all Logfiles are deleted"), mbYes);
        files.Delete();
        QCOMPARE(host.Calls, QStringList({"NoLogfiles 0", "Switch"}));
        QCOMPARE(host.Flags(), std::uint8_t(asHasLogger));
        QCOMPARE(int(tarvo.LoadedFileCount()), 0);
    }

    // Save File without a list selection writes the only data then held, the live logfile.
    void saveWithoutSelectionWritesTheLiveLogfile() {
        TTarvo tarvo;
        TAppSettings settings;
        TFakeHost host(tarvo);
        TFileCommands files(host, tarvo, settings);
        tarvo.LiveData().SetMeasurands(2);
        for (int k = 0; k < 6; ++k)
            tarvo.LiveData().AddData(std::uint16_t(6554 + k));
        ScriptedDialogs dialogs;
        const QString out = fTemp.filePath(QStringLiteral("live.tvl"));
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), out);
        QVERIFY(files.SaveLogdata(false));
        TTarvo check;
        QCOMPARE(ReadFromFile(check, out), frOk);
        QCOMPARE(int(check.LoadedFileCount()), 1);
        QCOMPARE(check.GetFile(0)->Count(), 6);
        QCOMPARE(files.SaveName(), out);
    }

    // Save File with several entries selected writes every one of them into the one file,
    // in the order they were selected, and only those count as saved.
    void saveFileWritesEverySelectedLogfile_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("one") << QList<int>{2};
        QTest::newRow("two") << QList<int>{3, 1};
        QTest::newRow("three") << QList<int>{0, 3, 2};
    }
    void saveFileWritesEverySelectedLogfile() {
        QFETCH(QList<int>, selected);
        TTarvo tarvo;
        TAppSettings settings;
        TFakeHost host(tarvo);
        TFileCommands files(host, tarvo, settings);
        QCOMPARE(ReadFromFile(tarvo, MakeFile(QStringLiteral("four-sel.tvl"), 4, 900)), frOk);
        for (int i = 0; i < 4; ++i)
            tarvo.GetFile(i)->SetChanged(true);
        host.State().Change(asLogData | asHasLogger);
        host.Selected = selected.first();
        host.Several = selected;
        const QString out = fTemp.filePath(QStringLiteral("selected-%1.tvl").arg(selected.size()));
        ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), out);
        QVERIFY(files.SaveLogdata(false));
        QCOMPARE(dialogs.Requests.last().FileName,
                 ProposedFileName(tarvo, tarvo.GetFile(selected.first())));
        TTarvo check;
        QCOMPARE(ReadFromFile(check, out), frOk);
        QCOMPARE(int(check.LoadedFileCount()), int(selected.size()));
        for (int k = 0; k < selected.size(); ++k)
            QCOMPARE(check.GetFile(k)->SensorSerialNo(), 900 + selected[k]);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(tarvo.GetFile(i)->Changed(), !selected.contains(i));
    }

    // After Save All, a save of one logfile proposes a name of its own, not the file of all
    // of them; putting it there anyway asks first (No by default) and No leaves the file whole;
    // after Yes the logfiles it no longer holds count as unsaved.
    void saveOfOneDoesNotCutAFileDown() {
        TTarvo tarvo;
        TAppSettings settings;
        TFakeHost host(tarvo);
        TFileCommands files(host, tarvo, settings);
        QCOMPARE(ReadFromFile(tarvo, MakeFile(QStringLiteral("four-src.tvl"), 4, 810)), frOk);
        host.State().Change(asLogData | asHasLogger);
        const QString memory = fTemp.filePath(QStringLiteral("memory.tvl"));
        ScriptedDialogs dialogs;
        ScriptedResponder messages;
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), memory);
        QVERIFY(files.SaveLogdata(true));
        const auto countIn = [](const QString& File) {
            TTarvo check;
            return ReadFromFile(check, File) == frOk ? int(check.LoadedFileCount()) : -1;
        };
        QCOMPARE(countIn(memory), 4);
        // The first logfile: its data names the same proposal as the whole list did.
        host.Selected = 0;
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), memory);
        messages.Expect(mtWarning,
                        QStringLiteral("memory.tvl holds 4 logfiles; this save writes 1. "
                                       "Replace it?"),
                        mbNo);
        QVERIFY(!files.SaveLogdata(false));
        QCOMPARE(dialogs.Requests.last().FileName, ProposedFileName(tarvo, tarvo.GetFile(0)));
        QCOMPARE(messages.Messages().last().Default, mbNo);
        QCOMPARE(countIn(memory), 4);
        QVERIFY(!LogfilesChanged(tarvo));
        // Yes: the logfiles not written are in no file any more, so they are unsaved again.
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), memory);
        messages.Expect(mtWarning, QStringLiteral("memory.tvl holds 4 logfiles"), mbYes);
        QVERIFY(files.SaveLogdata(false));
        QCOMPARE(countIn(memory), 1);
        QVERIFY(!tarvo.GetFile(0)->Changed());
        for (int i = 1; i < 4; ++i)
            QVERIFY(tarvo.GetFile(i)->Changed());
        QVERIFY(LogfilesChanged(tarvo));
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), memory);
        QVERIFY(files.SaveLogdata(true));
        QCOMPARE(countIn(memory), 4);
        QVERIFY(!LogfilesChanged(tarvo));
        // The live recording (one logfile) asks the same; Yes replaces and leaves the whole
        // list unsaved.
        tarvo.LiveData().SetMeasurands(2);
        for (int k = 0; k < 6; ++k)
            tarvo.LiveData().AddData(std::uint16_t(6554 + k));
        dialogs.Expect(QStringLiteral("Save Live Data as TarvoView File"), memory);
        messages.Expect(mtWarning, QStringLiteral("memory.tvl holds 4 logfiles"), mbYes);
        QVERIFY(files.SaveLiveData());
        QCOMPARE(countIn(memory), 1);
        QVERIFY(!tarvo.LiveData().Changed());
        for (int i = 0; i < 4; ++i)
            QVERIFY(tarvo.GetFile(i)->Changed());
        // A file of as many logfiles, or fewer, is replaced as the dialog agreed.
        dialogs.Expect(QStringLiteral("Save Device Data as TarvoView File"), memory);
        QVERIFY(files.SaveLogdata(false));
        QCOMPARE(messages.Messages().size(), 3);
    }

    // The question before a save counts the logfiles of regular files only: a FIFO chosen as
    // the target would hold the window in its open until something wrote to it. A writer
    // stands by, so that a count that opens it anyway ends (wrongly with 4) instead of hanging.
    void noCountOfAFifo() {
        const QString four = MakeFile(QStringLiteral("four-for-fifo.tvl"), 4);
        QCOMPARE(LogfilesInFile(four), 4);
        const QString fifo = fTemp.filePath(QStringLiteral("target.tvl"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess writer;
        writer.start(QStringLiteral("sh"), {"-c", "exec cat \"$1\" > \"$2\"", "sh", four, fifo});
        QVERIFY(writer.waitForStarted());
        const int count = LogfilesInFile(fifo);
        writer.kill(); // still waiting for a reader when the count left the FIFO alone
        writer.waitForFinished();
        QCOMPARE(count, 0);
    }

    // The save dialog's filters in Qt's form, and the extension a name typed without one
    // gets from the chosen entry: one type gives its extension, several keep the default.
    void filters() {
        const QString qt = QtFilterString(
            QStringLiteral("All pictures (*.bmp;*.png)|*.bmp;*.png|PNG pictures (*.png)|*.png"));
        const QStringList entries = qt.split(QStringLiteral(";;"));
        QCOMPARE(entries, QStringList({QStringLiteral("All pictures (*.bmp *.BMP *.png *.PNG)"),
                                       QStringLiteral("PNG pictures (*.png *.PNG)")}));
        QCOMPARE(FilterSuffix(entries[0]), QString());
        QCOMPARE(FilterSuffix(entries[1]), QStringLiteral("png"));
        QCOMPARE(FilterSuffix(QStringLiteral("Any file (*)")), QString());
        QCOMPARE(FilterSuffix(QStringLiteral("Logfiles (*.tvl)")), QStringLiteral("tvl"));
    }
};

QTEST_MAIN(TestFileCommands)
#include "test_filecommands.moc"
