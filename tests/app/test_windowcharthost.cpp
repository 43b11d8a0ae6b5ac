// SPDX-License-Identifier: GPL-3.0-or-later
// The chart page's view of the main window: current logfile, slots, data held, the
// instrument, and the save dialog in the settings' last folder.
#include "ScriptedDialogs.h"
#include "app/AppSettings.h"
#include "app/FileCommands.h"
#include "app/WindowChartHost.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"

#include <QTest>

namespace {
// A window that only has a state and a current index.
struct TFakeWindow : IFileHost {
    // The fake IFileHost keeps only its state flags and current index; every other method does
    // nothing or returns -1.
    TAppState Flags;
    int Index = -1;
    TAppState& State() override { return Flags; }
    int GetIndex() const override { return Index; }
    int SelectedFile() const override { return -1; }
    void SelectFile(int) override {}
    void updateFileView() override {}
    void UpdateControls() override {}
    void Clear() override {}
    void CloseConnection() override {}
    void ShowNoLogfiles() override {}
};
} // namespace

class TestWindowChartHost : public QObject {
    Q_OBJECT
private slots:
    void dataHeld_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("held");
        QTest::newRow("nothing") << 0 << false;
        // Being connected to a logger alone does not count as holding data; only the rows with
        // logger data or a live recording do.
        QTest::newRow("connected only") << int(asConnected | asHasLogger) << false;
        QTest::newRow("logger data") << int(asLogData) << true;
        QTest::newRow("live recording") << int(asLiveData) << true;
        QTest::newRow("busy with logger data") << int(asBusy | asLogData) << true;
    }
    void dataHeld() {
        QFETCH(int, flags);
        QFETCH(bool, held);
        TFakeWindow window;
        TTarvo tarvo;
        TAppSettings settings;
        TWindowChartHost host(window, tarvo, settings);
        // The row's int is narrowed back to the 8-bit flag set that Change takes.
        window.Flags.Change(std::uint8_t(flags));
        QCOMPARE(host.DataHeld(), held);
    }

    void logfilesAndInstrument() {
        TFakeWindow window;
        TTarvo tarvo;
        TAppSettings settings;
        // The host is const here, so CurrentIndex, File and Device must all be callable on a const
        // host.
        const TWindowChartHost host(window, tarvo, settings);
        QCOMPARE(host.CurrentIndex(), -1);
        window.Index = 3;
        QCOMPARE(host.CurrentIndex(), 3);
        QCOMPARE(host.File(3), tarvo.GetFile(3));
        // LiveFileIndex does not map to a numbered logfile; it maps to the instrument's live data.
        QCOMPARE(host.File(LiveFileIndex), &tarvo.LiveData());
        QCOMPARE(host.Device(), &tarvo);
    }

    // The save dialog starts in the last folder and leaves it; a saved picture's folder, with
    // its separator, becomes the last folder.
    void saveDialogInTheLastFolder() {
        TFakeWindow window;
        TTarvo tarvo;
        TAppSettings settings;
        // LastDir is stored with its trailing separator, and the dialog is expected to get it
        // unchanged.
        settings.LastDir = QStringLiteral("/data/logs/");
        TWindowChartHost host(window, tarvo, settings);
        ScriptedDialogs dialogs;
        dialogs.Expect(QStringLiteral("Export as CSV file"), QStringLiteral("/tmp/out/a.csv"));
        QCOMPARE(host.AskSaveFileName(QStringLiteral("Export as CSV file"),
                                      QStringLiteral("CSV files (*.csv)|*.CSV"),
                                      QStringLiteral("csv")),
                 QStringLiteral("/tmp/out/a.csv"));
        QCOMPARE(dialogs.Requests.size(), 1);
        const TFileDialogRequest& r = dialogs.Requests[0];
        QCOMPARE(r.Kind, fdSave);
        QCOMPARE(r.Directory, QStringLiteral("/data/logs/"));
        QCOMPARE(r.Filter, QStringLiteral("CSV files (*.csv)|*.CSV"));
        QCOMPARE(r.DefaultExt, QStringLiteral("csv"));
        // Asking for a file name does not move LastDir; only PictureSaved does.
        QCOMPARE(settings.LastDir, QStringLiteral("/data/logs/"));
        host.PictureSaved(QStringLiteral("/tmp/pictures/chart.png"));
        QCOMPARE(settings.LastDir, QStringLiteral("/tmp/pictures/"));
    }

    // The picture and text exports propose a name made from the current logfile's data, as
    // the .tvl saves do, with the export's own extension.
    void saveDialogProposesAName_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("proposal");
        // A proposal is the device id with "_" in place of its space, the sensor serial number and
        // the start time as yyyy-MM-dd_HHmm; for example 14 March 2026 at 09:30 gives
        // "2026-03-14_0930".
        QTest::newRow("csv") << 2 << "csv"
                             << "TARVO_LOG3_4711_2026-03-14_0930.csv";
        QTest::newRow("picture") << 2 << "png"
                                 << "TARVO_LOG3_4711_2026-03-14_0930.png";
        QTest::newRow("text without an extension") << 2 << ""
                                                   << "TARVO_LOG3_4711_2026-03-14_0930";
        // The live recording has no start time set here, so only its serial 815 follows the device
        // id.
        QTest::newRow("live recording") << int(LiveFileIndex) << "bmp"
                                        << "TARVO_LOG3_815.bmp";
        // With no current logfile, only the device id is left, plus the extension.
        QTest::newRow("no logfile") << -1 << "csv"
                                    << "TARVO_LOG3.csv";
    }
    void saveDialogProposesAName() {
        QFETCH(int, index);
        QFETCH(QString, ext);
        QFETCH(QString, proposal);
        TFakeWindow window;
        TTarvo tarvo;
        tarvo.SetDeviceId(QStringLiteral("TARVO LOG3"));
        tarvo.GetFile(2)->SetSensorSerialNo(4711);
        tarvo.GetFile(2)->SetStartTime(DateTimeFromQt(QDateTime(QDate(2026, 3, 14), QTime(9, 30))));
        tarvo.LiveData().SetSensorSerialNo(815);
        TAppSettings settings;
        TWindowChartHost host(window, tarvo, settings);
        window.Index = index;
        ScriptedDialogs dialogs;
        // The scripted answer is empty; only the FileName the host proposes in its request is
        // checked.
        dialogs.Expect(QStringLiteral("Export"), QString());
        host.AskSaveFileName(QStringLiteral("Export"), QString(), ext);
        QCOMPARE(dialogs.Requests.last().FileName, proposal);
    }
};

QTEST_MAIN(TestWindowChartHost)
#include "test_windowcharthost.moc"
