// SPDX-License-Identifier: GPL-3.0-or-later
// The pressure test panel of the chart page: hidden until opened, its result on a logfile
// worked out by hand, the same numbers as tarvo-cli holdtest, the checkpoints on the chart and
// the entries kept over a new chart page.
#ifdef TARVO_WITH_APP
#include "app/SettingsForm.h"
#include <QSettings>
#endif
#include "logdata/Container.h"
#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "support/ChartHostFixture.h"
#include "support/CliRun.h"
#include "support/ScriptedResponder.h"
#include "view/ChartCursors.h"
#include "view/ChartPage.h"
#include "view/HoldTestPanel.h"
#include "view/LogChart.h"
#include "view/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <memory>

namespace {
// Nine points one second apart from 2026-03-14 10:00:00, one bar per increment; the loss
// speeds up towards the end. Logfile 0 has a rising temperature beside them, logfile 1 the
// pressures alone.
const int kBar[] = {20, 20, 19, 19, 17, 16, 13, 11, 8};
constexpr int kPoints = 9;

void WriteFixture(const QString& Name) {
    TTarvo t;
    TDateTime start = 0;
    QVERIFY(TryEncodeDateTime({2026, 3, 14, 10, 0, 0, 0}, start));
    for (int slot = 0; slot < 2; ++slot) {
        TLogfile& f = *t.GetFile(slot);
        f.SetMeasurands(std::uint8_t(slot == 0 ? 2 : 0));
        f.SetSamplerate(5); // 1 s
        f.SetPressunit(0);
        f.SetPMIN(0);
        f.SetPMAX(52427);
        f.SetTMIN(-40);
        f.SetTMAX(85);
        f.SetSensorSerialNo(4711);
        for (int k = 0; k < kPoints; ++k) {
            f.AddData(std::uint16_t(6554 + kBar[k]));
            if (slot == 0) f.AddData(std::uint16_t(31000 + 100 * k));
        }
        f.SetStartTime(start);
    }
    t.SetLoadedFileCount(2);
    QCOMPARE(SaveToFile(t, 0, true, Name), frOk);
}

std::int64_t At(const TLogfile& F, int Second) {
    return SampleMSecs(F, 0) + Second * 1000;
}

// Chart settings that keep the panel's entries as the program's settings do.
struct TStoreSettings : TTestChartSettings {
    QString Entries;
    int Writes = 0;
    QString HoldTestEntries() const override { return Entries; }
    void SetHoldTestEntries(const QString& E) override {
        Entries = E;
        ++Writes;
    }
};

// A chart page on the logfiles read back from the fixture file, shown offscreen.
// Every dialog through the modal seam is cancelled, and counted.
class TCancelledDialogs : public IModalResponder {
public:
    TCancelledDialogs() : fPrevious(SetModalResponder(this)) {}
    ~TCancelledDialogs() override { SetModalResponder(fPrevious); }
    int Shown = 0;
    int Run(QDialog&) override {
        ++Shown;
        return QDialog::Rejected;
    }

private:
    IModalResponder* fPrevious;
};

struct TPage {
    TTarvo& Tarvo;
    TTestChartHost Host;
    TChartPage Page;
    THoldTestPanel& Panel;

    TPage(TTarvo& T, IChartSettings& Settings, int Index = 0)
        : Tarvo(T), Panel(*Page.HoldTestPanel()) {
        Host.Index = Index;
        Host.Files = [this](int I) { return I >= 0 && I < 2 ? Tarvo.GetFile(I) : nullptr; };
        Page.Attach(Host, Settings);
        Page.resize(1100, 700);
        Page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Page));
        Page.LoadLogChart(Index);
    }
    const TLogfile& File() const { return *Tarvo.GetFile(Host.Index); }
    void Open() {
        if (!Page.HoldTestButton->isChecked()) Page.HoldTestButton->click();
    }
    // Cursors A and B at these seconds of the logfile, then "From cursors A and B".
    void WindowFromCursors(int A, int B) {
        if (!Page.CrossButton->isChecked()) Page.CrossButton->click();
        QVERIFY(Page.Cursors()->Set(0, At(File(), A)));
        QVERIFY(Page.Cursors()->Set(1, At(File(), B)));
        QVERIFY(Panel.CursorsButton->isEnabled());
        Panel.CursorsButton->click();
    }
    QStringList Column(int C) const {
        QStringList cells;
        for (int r = 0; r < Panel.CheckpointTable->rowCount(); ++r)
            cells << Panel.CheckpointTable->item(r, C)->text();
        return cells;
    }
};

// What a row of a table sets in the fields; NaN leaves an optional field off.
struct TFields {
    double Drop = 0;
    bool Percent = false;
    double Nominal = NAN;
    double Average = 0;
    int Checkpoints = 4;
    double Coefficient = NAN;
};

void Enter(THoldTestPanel& P, const TFields& F) {
    P.DropEdit->setValue(F.Drop);
    P.DropUnitBox->setCurrentIndex(F.Percent ? 1 : 0);
    P.NominalCheck->setChecked(!std::isnan(F.Nominal));
    if (!std::isnan(F.Nominal)) P.NominalEdit->setValue(F.Nominal);
    P.AverageEdit->setValue(F.Average);
    P.CheckpointsEdit->setValue(F.Checkpoints);
    P.CoefficientCheck->setChecked(!std::isnan(F.Coefficient));
    if (!std::isnan(F.Coefficient)) P.CoefficientEdit->setValue(F.Coefficient);
}

QJsonObject ParseObject(const QByteArray& Bytes) {
    QJsonParseError e{};
    const QJsonDocument d = QJsonDocument::fromJson(Bytes, &e);
    return e.error == QJsonParseError::NoError && d.isObject() ? d.object() : QJsonObject();
}

QString Plain(double V) {
    return QString::number(V, 'g', 17);
}
} // namespace

Q_DECLARE_METATYPE(TFields)

class TestHoldTestPanel : public QObject {
    Q_OBJECT
    QTemporaryDir fTemp;
    QString fFile;
    TTarvo fTarvo;

private slots:
    void initTestCase() {
        QVERIFY(fTemp.isValid());
        fFile = fTemp.filePath(QStringLiteral("hold.tvl"));
        WriteFixture(fFile);
        QString why;
        QCOMPARE(ReadFromFile(fTarvo, fFile, &why), frOk);
        QCOMPARE(fTarvo.LoadedFileCount(), 2);
    }

    // Never opened, the page is as it was: no panel, the chart the page's whole width, nothing
    // drawn on it and nothing written to the settings.
    void hiddenByDefault() {
        TStoreSettings s;
        TPage p(fTarvo, s);
        QVERIFY(p.Panel.isHidden());
        QVERIFY(p.Page.HoldTestButton->isCheckable() && !p.Page.HoldTestButton->isChecked());
        QCOMPARE(p.Page.LogChart()->width(), p.Page.width());
        QCOMPARE(p.Page.LogChart()->itemCount(), 0);
        QCOMPARE(p.Panel.LogfileIndex(), -1);
        QCOMPARE(s.Writes, 0);
        p.Open();
        QVERIFY(p.Panel.isVisible());
        QVERIFY(p.Page.LogChart()->width() < p.Page.width());
    }

    // The panel driven through its fields on the hand-worked logfile: result, reasons, values,
    // checkpoints in the table and on the chart.
    void results_data() {
        QTest::addColumn<int>("logfile");
        QTest::addColumn<int>("a"); // cursor seconds; -1: the whole logfile
        QTest::addColumn<int>("b");
        QTest::addColumn<TFields>("fields");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<QList<int>>("checkpoints"); // bar
        QTest::addColumn<QList<bool>>("faster");
        // 20 -> 8 bar: a drop of 12, as allowed.
        QTest::newRow("whole logfile, passed")
            << 0 << -1 << -1 << TFields{12} << "Passed" << QStringList()
            << QList<int>{20, 19, 17, 13, 8} << QList<bool>{false, false, true, true, true};
        // Cursors B before A: the window 2 .. 6 s, 19 -> 13 bar; 10 % of 19 is 1.9.
        QTest::newRow("cursors, both reasons")
            << 1 << 6 << 2 << TFields{10, true, 15, 0, 2} << "Not passed"
            << QStringList{"The pressure dropped by 6 bar, more than the allowed 1.9 bar.",
                           "The minimum pressure 13 bar at 2026-03-14T10:00:06.000 lies below "
                           "the nominal pressure 15 bar."}
            << QList<int>{19, 17, 13} << QList<bool>{false, false, true};
        // Means over the first and last 1 s: 20 and 9.5 bar, a drop of 10.5.
        QTest::newRow("averaging")
            << 1 << -1 << -1 << TFields{10.5, false, NAN, 1, 1} << "Passed" << QStringList()
            << QList<int>{20, 8} << QList<bool>{false, false};
        QTest::newRow("averaging, just too much")
            << 1 << -1 << -1 << TFields{10.4, false, NAN, 1, 1} << "Not passed"
            << QStringList{"The pressure dropped by 10.5 bar, more than the allowed 10.4 bar."}
            << QList<int>{20, 8} << QList<bool>{false, false};
        // A remembered coefficient does not apply to a logfile without temperature.
        QTest::newRow("coefficient, no temperature")
            << 1 << -1 << -1 << TFields{12, false, NAN, 0, 4, 5} << "Passed" << QStringList()
            << QList<int>{20, 19, 17, 13, 8} << QList<bool>{false, false, true, true, true};
    }
    void results() {
        QFETCH(int, logfile);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(TFields, fields);
        QFETCH(QString, verdict);
        QFETCH(QStringList, reasons);
        QFETCH(QList<int>, checkpoints);
        QFETCH(QList<bool>, faster);
        TStoreSettings s;
        TPage p(fTarvo, s, logfile);
        p.Open();
        Enter(p.Panel, fields);
        if (a >= 0) p.WindowFromCursors(a, b);
        const THoldTestResult& r = p.Panel.Result();
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(p.Panel.VerdictLabel->text(), verdict);
        QCOMPARE(r.Passed, verdict == QLatin1String("Passed"));
        QCOMPARE(p.Panel.ReasonsLabel->text(), reasons.join(u'\n'));
        QCOMPARE(p.Panel.ReasonsLabel->isHidden(), reasons.isEmpty());
        QCOMPARE(p.Panel.CoefficientCheck->isEnabled(), logfile == 0);
        QVERIFY(!p.Panel.Input().HasTempCoefficient || logfile == 0);
        QCOMPARE(p.Panel.LogfileIndex(), logfile);

        const TLogfile& f = p.File();
        QStringList pressures, deltas, marked;
        for (int i = 0; i < checkpoints.size(); ++i) {
            pressures << f.PressToStr(checkpoints[i]);
            deltas << (i == 0 ? QString() : f.PressToStr(checkpoints[i] - checkpoints[i - 1]));
            marked << (faster[i] ? QStringLiteral("faster") : QString());
        }
        QCOMPARE(p.Column(1), pressures);
        QCOMPARE(p.Column(2), deltas);
        QCOMPARE(p.Column(3), marked);
        // On the chart: a circle on each checkpoint's point, filled where the loss speeds up.
        const QList<QCPAbstractItem*> marks = p.Panel.Marks().Items();
        QCOMPARE(marks.size(), checkpoints.size());
        for (int i = 0; i < marks.size(); ++i) {
            auto* t = qobject_cast<QCPItemTracer*>(marks[i]);
            QVERIFY(t);
            QCOMPARE(t->position->coords().x(),
                     MSecsToChartKey(r.Checkpoints[std::size_t(i)].MSecs));
            QCOMPARE(t->position->coords().y(), double(checkpoints[i]));
            QCOMPARE(t->position->valueAxis(), p.Page.LogChart()->PressAxis());
            QCOMPARE(t->brush().color() == Qt::black, bool(faster[i]));
        }
    }

    // The temperature correction decides and is shown beside the change: the warming of the
    // fixture times the coefficient makes up for the whole fall.
    void temperatureCorrection() {
        TStoreSettings s;
        TPage p(fTarvo, s, 0);
        p.Open();
        const TLogfile& f = p.File();
        const double warming = double(f.IncToFloatTemp(31800)) - double(f.IncToFloatTemp(31000));
        Enter(p.Panel, TFields{1});
        QCOMPARE(p.Panel.VerdictLabel->text(), QStringLiteral("Not passed"));
        // The field keeps four decimals: a coefficient close enough to leave under 1 bar.
        Enter(p.Panel, TFields{1, false, NAN, 0, 4, -12 / warming});
        const THoldTestResult& r = p.Panel.Result();
        QVERIFY(r.HasCorrectedChange);
        QVERIFY(std::fabs(r.CorrectedChange) < 0.01);
        QCOMPARE(p.Panel.VerdictLabel->text(), QStringLiteral("Passed"));
        QVERIFY(p.Panel.ValuesLabel->text().contains(QStringLiteral("Corrected change")));
        QVERIFY(p.Panel.ValuesLabel->text().contains(f.PressToStr(-12) + QStringLiteral(" bar")));
    }

    // The panel and tarvo-cli holdtest --json on the same file and window give the same test.
    void agreesWithCli_data() {
        QTest::addColumn<int>("logfile");
        QTest::addColumn<int>("a"); // cursor seconds; -1: the whole logfile
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("from"); // typed seconds; -1: none
        QTest::addColumn<int>("to");
        QTest::addColumn<TFields>("fields");
        QTest::newRow("whole, passed") << 0 << -1 << -1 << -1 << -1 << TFields{12};
        QTest::newRow("cursors, per cent, nominal")
            << 1 << 6 << 2 << -1 << -1 << TFields{10, true, 15, 0, 2};
        QTest::newRow("typed, averaging, coefficient")
            << 0 << -1 << -1 << 1 << 7 << TFields{3, false, 10, 1.5, 8, -2.5};
        QTest::newRow("checkpoints between points")
            << 1 << 0 << 7 << -1 << -1 << TFields{5, false, NAN, 0, 3};
    }
    void agreesWithCli() {
        QFETCH(int, logfile);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(TFields, fields);
        TStoreSettings s;
        TPage p(fTarvo, s, logfile);
        p.Open();
        Enter(p.Panel, fields);
        if (a >= 0) p.WindowFromCursors(a, b);
        if (from >= 0) {
            p.Panel.FromEdit->setDateTime(DateTimeToQt(MSecsToDateTime(At(p.File(), from))));
            p.Panel.ToEdit->setDateTime(DateTimeToQt(MSecsToDateTime(At(p.File(), to))));
            QCOMPARE(p.Panel.Input().FromMSecs, At(p.File(), from));
            QCOMPARE(p.Panel.Input().ToMSecs, At(p.File(), to));
        }
        const THoldTestInput in = p.Panel.Input();
        const THoldTestResult& r = p.Panel.Result();
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QStringList args{"holdtest",      fFile,
                         "--logfile",     QString::number(logfile),
                         "--from",        IsoDateTimeText(in.FromMSecs),
                         "--to",          IsoDateTimeText(in.ToMSecs),
                         "--max-drop",    Plain(in.MaxDrop) + (in.MaxDropPercent ? "%" : ""),
                         "--average",     Plain(in.AverageSeconds),
                         "--checkpoints", QString::number(in.Checkpoints),
                         "--json"};
        if (in.HasNominal) args << "--nominal" << Plain(in.Nominal);
        if (in.HasTempCoefficient) args << "--temp-coefficient" << Plain(in.TempCoefficient);
        const TCliRun run = RunCli(QStringLiteral(TARVO_CLI), args);
        QCOMPARE(run.code, r.Passed ? 0 : 3);
        const QJsonObject o = ParseObject(run.bytes);
        QVERIFY2(!o.isEmpty(), qPrintable(run.out + run.err));

        QCOMPARE(o["result"].toString(),
                 r.Passed ? QStringLiteral("passed") : QStringLiteral("not passed"));
        QCOMPARE(p.Panel.VerdictLabel->text(),
                 r.Passed ? QStringLiteral("Passed") : QStringLiteral("Not passed"));
        QCOMPARE(o["start_pressure"].toDouble(), r.StartPressure);
        QCOMPARE(o["end_pressure"].toDouble(), r.EndPressure);
        QCOMPARE(o["change"].toDouble(), r.Change);
        QCOMPARE(o["min_pressure"].toDouble(), r.MinPressure);
        QCOMPARE(o["allowed_drop"].toDouble(), r.AllowedDrop);
        QCOMPARE(o["corrected_change"].isNull(), !r.HasCorrectedChange);
        if (r.HasCorrectedChange) QCOMPARE(o["corrected_change"].toDouble(), r.CorrectedChange);
        // The same reasons; the panel gives their values in the logfile's resolution, the
        // JSON all their digits.
        QStringList reasons;
        for (const QJsonValue& v : o["reasons"].toArray())
            reasons << v.toString();
        const QRegularExpression number(QStringLiteral("\\d+(\\.\\d+)?"));
        QCOMPARE(p.Panel.ReasonsLabel->text().replace(number, QStringLiteral("#")),
                 reasons.join(u'\n').replace(number, QStringLiteral("#")));

        // The values as shown: in the logfile's resolution, from the CLI's numbers.
        const TLogfile& f = p.File();
        const QString values = p.Panel.ValuesLabel->text();
        for (const char* key : {"start_pressure", "end_pressure", "min_pressure"})
            QVERIFY2(values.contains(f.PressToStr(o[key].toDouble()) + QStringLiteral(" bar")),
                     key);
        const QJsonArray cps = o["checkpoints"].toArray();
        QCOMPARE(p.Panel.CheckpointTable->rowCount(), int(cps.size()));
        QCOMPARE(r.Checkpoints.size(), std::size_t(cps.size()));
        for (int i = 0; i < int(cps.size()); ++i) {
            const QJsonObject c = cps[i].toObject();
            const THoldCheckpoint& mine = r.Checkpoints[std::size_t(i)];
            QCOMPARE(c["time"].toString(), IsoDateTimeText(mine.MSecs));
            QCOMPARE(c["pressure"].toDouble(), mine.Pressure);
            QCOMPARE(c["delta"].isNull(), !mine.HasDelta);
            if (mine.HasDelta) QCOMPARE(c["delta"].toDouble(), mine.Delta);
            QCOMPARE(c["faster"].toBool(), mine.Faster);
            QCOMPARE(p.Panel.CheckpointTable->item(i, 1)->text(),
                     f.PressToStr(c["pressure"].toDouble()));
            QCOMPARE(p.Panel.CheckpointTable->item(i, 3)->text().isEmpty(), !c["faster"].toBool());
        }
    }

    // The entries are written to the settings as they change and come back in a new chart
    // page (as after a restart); the window belongs to the logfile and is not kept.
    void entriesRemembered() {
        TStoreSettings s;
        const TFields entered{0.75, true, 15.5, 2, 6, -0.125};
        {
            TPage p(fTarvo, s, 0);
            p.Open();
            Enter(p.Panel, entered);
            QVERIFY(s.Writes > 0);
        }
        THoldTestEntries expected;
        expected.MaxDrop = 0.75;
        expected.MaxDropPercent = true;
        expected.HasNominal = true;
        expected.Nominal = 15.5;
        expected.AverageSeconds = 2;
        expected.Checkpoints = 6;
        expected.HasTempCoefficient = true;
        expected.TempCoefficient = -0.125;
        QCOMPARE(THoldTestEntries::FromText(s.Entries), expected);
        TPage p(fTarvo, s, 0);
        p.Open();
        QCOMPARE(p.Panel.DropEdit->value(), 0.75);
        QCOMPARE(p.Panel.DropUnitBox->currentText(), QStringLiteral("%"));
        QVERIFY(p.Panel.NominalCheck->isChecked());
        QCOMPARE(p.Panel.NominalEdit->value(), 15.5);
        QCOMPARE(p.Panel.AverageEdit->value(), 2.0);
        QCOMPARE(p.Panel.CheckpointsEdit->value(), 6);
        QVERIFY(p.Panel.CoefficientCheck->isChecked());
        QCOMPARE(p.Panel.CoefficientEdit->value(), -0.125);
        QCOMPARE(p.Panel.Input().Checkpoints, 6);
        QCOMPARE(p.Panel.Result().Checkpoints.size(), std::size_t(7));
    }

#ifdef TARVO_WITH_APP
    // Through the program's settings and their store: the entries of one run are there in the
    // next, which reads the store afresh.
    void entriesThroughStore() {
        const QString store = fTemp.filePath(QStringLiteral("store.ini"));
        {
            TSettingsForm settings;
            TPage p(fTarvo, settings, 0);
            p.Open();
            Enter(p.Panel, TFields{2.5, false, 12, 0, 8});
            QSettings out(store, QSettings::IniFormat);
            QVERIFY(settings.Settings().Save(out));
        }
        TSettingsForm settings;
        QSettings in(store, QSettings::IniFormat);
        QVERIFY(settings.Settings().Load(in));
        TPage p(fTarvo, settings, 0);
        p.Open();
        QCOMPARE(p.Panel.DropEdit->value(), 2.5);
        QVERIFY(p.Panel.NominalCheck->isChecked());
        QCOMPARE(p.Panel.NominalEdit->value(), 12.0);
        QCOMPARE(p.Panel.CheckpointsEdit->value(), 8);
        QCOMPARE(p.Panel.Result().Checkpoints.size(), std::size_t(9));
    }
#endif

    // A stored value the fields cannot show (beyond a range, more decimals) is used as the
    // field shows it: the test never decides on a number the user cannot see.
    void storedValueAsShown() {
        TStoreSettings s;
        s.Entries = QStringLiteral("drop=0.123456;average=1000000;checkpoints=3");
        TPage p(fTarvo, s, 1);
        p.Open();
        QCOMPARE(p.Panel.AverageEdit->value(), 86400.0);
        QCOMPARE(p.Panel.Input().AverageSeconds, 86400.0);
        QCOMPARE(p.Panel.Input().MaxDrop, p.Panel.DropEdit->value());
        QCOMPARE(p.Panel.DropEdit->value(), 0.1235);
        QCOMPARE(p.Panel.Input().Checkpoints, 3);
        QCOMPARE(s.Writes, 0); // only opened: the store is left as it was
    }

    // The stored line read back; a damaged part gives its default, never a value the panel
    // could not take.
    void entriesText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written"); // ToText of what was read
        const QString defaults = THoldTestEntries().ToText();
        QTest::newRow("empty") << "" << defaults;
        QTest::newRow("all") << "drop=1.5;percent=1;nominal=-2;average=30;checkpoints=24;"
                                "coefficient=0.01"
                             << "drop=1.5;percent=1;nominal=-2;average=30;checkpoints=24;"
                                "coefficient=0.01";
        QTest::newRow("locale comma") << "drop=0,5" << defaults;
        QTest::newRow("negative drop") << "drop=-1" << defaults;
        QTest::newRow("25 checkpoints") << "checkpoints=25" << defaults;
        QTest::newRow("no checkpoint") << "checkpoints=0" << defaults;
        QTest::newRow("not a number") << "nominal=nan;coefficient=inf" << defaults;
        QTest::newRow("garbage") << "x;;=;drop" << defaults;
    }
    void entriesText() {
        QFETCH(QString, text);
        QTEST(THoldTestEntries::FromText(text).ToText(), "written");
    }

    // Closed, the checkpoints leave the chart; the window follows the logfile on show, and the
    // same logfile loaded again keeps it.
    void closeAndFollow() {
        TStoreSettings s;
        TPage p(fTarvo, s, 0);
        p.Open();
        p.WindowFromCursors(2, 6);
        QCOMPARE(p.Panel.Marks().Items().size(), 5);
        p.Page.HoldTestButton->click();
        QVERIFY(p.Panel.isHidden());
        QVERIFY(p.Panel.Marks().Items().isEmpty());
        QCOMPARE(p.Page.LogChart()->itemCount(), p.Page.Cursors()->AnySet() ? 4 : 0);
        p.Open();
        QCOMPARE(p.Panel.Input().FromMSecs, At(p.File(), 2));
        p.Panel.FromEdit->setDateTime(DateTimeToQt(MSecsToDateTime(At(p.File(), 1))));
        p.Page.LoadLogChart(0);
        QCOMPARE(p.Panel.Input().FromMSecs, At(p.File(), 1));
        p.Host.Index = 1;
        p.Page.LoadLogChart(1);
        QCOMPARE(p.Panel.LogfileIndex(), 1);
        QCOMPARE(p.Panel.Input().FromMSecs, At(p.File(), 0));
        QCOMPARE(p.Panel.Input().ToMSecs, At(p.File(), kPoints - 1));
        QVERIFY(p.Panel.Result().Ok);
        QCOMPARE(p.Panel.Marks().Items().size(), 5);
        // Nothing to test on: no result, no report.
        p.Host.Index = -1;
        p.Page.LoadLogChart(-1);
        QCOMPARE(p.Panel.VerdictLabel->text(), QStringLiteral("No result"));
        QVERIFY(!p.Panel.PrintButton->isEnabled() && !p.Panel.SaveButton->isEnabled());
        QVERIFY(p.Panel.Marks().Items().isEmpty());
    }

    // The report buttons ask through their signals, once a click.
    // The buttons make the report: Print through the print dialog, Save through the save
    // dialog, written whole; a failed write is one message and leaves no file.
    void reportButtons() {
        TStoreSettings s;
        TPage p(fTarvo, s, 0);
        p.Host.Instrument = &fTarvo;
        p.Open();
        QSignalSpy print(&p.Panel, &THoldTestPanel::PrintReportRequested);
        QSignalSpy save(&p.Panel, &THoldTestPanel::SaveReportRequested);
        QVERIFY(p.Panel.PrintButton->isEnabled());
        QCOMPARE(p.Panel.PrintButton->text(), QStringLiteral("Print Test Report"));
        QCOMPARE(p.Panel.SaveButton->text(), QStringLiteral("Save Test Report (PDF)"));
        {
            TCancelledDialogs dialogs;
            p.Panel.PrintButton->click();
            QCOMPARE(dialogs.Shown, 1);
        }
        QCOMPARE(print.count(), 1);

        const QString pdf = fTemp.filePath(QStringLiteral("report.pdf"));
        p.Host.Answer = pdf;
        p.Panel.SaveButton->click();
        QCOMPARE(save.count(), 1);
        QCOMPARE(p.Host.Asked.value(0), QStringLiteral("Save Test Report (PDF)"));
        const QByteArray bytes = ReadAll(pdf);
        QVERIFY(bytes.startsWith("%PDF-"));
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));

        // Into a "folder" that is a file: the reason once, nothing written.
        p.Host.Answer = fFile + QStringLiteral("/report.pdf");
        ScriptedResponder responder;
        responder.Expect(mtError, QStringLiteral("Error writing file"));
        p.Panel.SaveButton->click();
        QVERIFY(!QFileInfo::exists(p.Host.Answer));
    }
};

QTEST_MAIN(TestHoldTestPanel)
#include "test_holdtestpanel.moc"
