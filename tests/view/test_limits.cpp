// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's limits: kept by the settings dialog, drawn on the measurand's axis with the
// outside shaded (on screen and in the copy that pictures and prints draw), and the
// excursions listed below the chart.
#include "app/SettingsForm.h"
#include "logdata/Excursions.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "protocol/Units.h"
#include "support/ScriptedResponder.h"
#include "view/ChartCopy.h"
#include "view/ChartHost.h"
#include "view/ChartLimits.h"
#include "view/ChartPage.h"
#include "view/ChartPicture.h"
#include "view/DataSet.h"
#include "view/ExcursionPanel.h"
#include "view/LogChart.h"
#include "view/ModalDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <array>
#include <cmath>
#include <functional>

namespace {
constexpr double Start = 46000.5; // 2025-12-09 12:00:00

// The raw increment of V bar on a 0 .. 10 bar logfile.
std::uint16_t Raw(double V) {
    return std::uint16_t(std::lround(6554 + V * 5242.7));
}

// Pressure (code 0), temperature (1) or both interleaved (2) at 1 s; pressure in bar as
// given, temperature a steady raw middle value.
void Fill(TLogfile& F, int Code, const std::vector<double>& Bar) {
    F.Clear();
    F.SetMeasurands(std::uint8_t(Code));
    F.SetSamplerate(5);
    F.SetPMIN(0);
    F.SetPMAX(10);
    F.SetTMIN(-40);
    F.SetTMAX(85);
    for (const double v : Bar) {
        if (Code != 1) F.AddData(Raw(v));
        if (Code != 0) F.AddData(Code == 1 ? Raw(v) : 32768);
    }
    F.SetStartTime(Start);
}

// Answers each showing of the settings dialog (through the modal seam) with Script: OK when
// it returns true.
class TScriptedSettings : public IModalResponder {
public:
    explicit TScriptedSettings(TSettingsForm& Form)
        : fForm(Form), fPrevious(SetModalResponder(this)) {}
    ~TScriptedSettings() override { SetModalResponder(fPrevious); }
    std::function<bool(TSettingsForm&)> Script;
    int Run(QDialog&) override { return Script && Script(fForm) ? QDialog::Accepted : 0; }

private:
    TSettingsForm& fForm;
    IModalResponder* fPrevious;
};

// A data view over two logfile slots with the real settings dialog.
struct TFixture : IChartHost {
    std::array<TLogfile, 2> Files;
    int Index = 0;
    QList<int> Selected;
    TSettingsForm Form;
    TScriptedSettings Settings{Form};
    TDataSet View;
    TChartPage& Page;
    TLogChart& Chart;

    TFixture() : Page(View.Chart()), Chart(*View.Chart().LogChart()) {
        Page.Attach(*this, Form);
        View.resize(1000, 700);
        View.show();
        QVERIFY(QTest::qWaitForWindowExposed(&View));
    }
    int CurrentIndex() const override { return Index; }
    TLogfile* File(int I) const override { return const_cast<TLogfile*>(&Files[std::size_t(I)]); }
    bool DataHeld() const override { return true; }
    const TTarvo* Device() const override { return nullptr; }
    QString AskSaveFileName(const QString&, const QString&, const QString&) override {
        return QString();
    }
    void PictureSaved(const QString&) override {}
    QList<int> SelectedIndexes() const override { return Selected; }

    void Show(int I) {
        Index = I;
        Page.LoadLogChart(I);
        Chart.replot();
    }
    TExcursionPanel& Panel() { return *Page.Excursions(); }
};

TLimits Limits(double High, double Low) {
    TLimits l;
    l.HasHigh = !std::isnan(High);
    l.HasLow = !std::isnan(Low);
    l.High = l.HasHigh ? High : 0;
    l.Low = l.HasLow ? Low : 0;
    return l;
}

// The limit items of Chart as "Name@value:axis" (axis "L" or "R"), the line and its shade
// each checked to stand at the same value on the same axis.
QStringList LimitItems(TLogChart& Chart) {
    QStringList out;
    const TChartLimits* found = TChartLimits::Find(Chart);
    if (!found) return out;
    for (QCPAbstractItem* item : TChartLimits::Of(Chart).Items()) {
        if (auto* line = qobject_cast<QCPItemStraightLine*>(item)) {
            const double v = line->point1->coords().y();
            if (line->point2->coords().y() != v) return {QStringLiteral("a slanted line")};
            const QString axis = line->point1->valueAxis() == Chart.yAxis2 ? "R" : "L";
            out << QStringLiteral("%1@%2:%3").arg(line->objectName()).arg(v).arg(axis);
        } else if (auto* shade = qobject_cast<QCPItemRect*>(item)) {
            // The outside: from the line to the plot's top (a high limit) or bottom (a low one).
            const bool high = shade->objectName().contains(QStringLiteral("High"));
            QCPItemPosition* atLine = high ? shade->bottomRight : shade->topLeft;
            QCPItemPosition* atEdge = high ? shade->topLeft : shade->bottomRight;
            if (atLine->typeY() != QCPItemPosition::ptPlotCoords ||
                atEdge->typeY() != QCPItemPosition::ptAxisRectRatio ||
                atEdge->coords().y() != (high ? 0.0 : 1.0))
                return {QStringLiteral("a shade not reaching its edge")};
            const QString axis = atLine->valueAxis() == Chart.yAxis2 ? "R" : "L";
            out << QStringLiteral("%1@%2:%3")
                       .arg(shade->objectName())
                       .arg(atLine->coords().y())
                       .arg(axis);
        }
    }
    out.sort();
    return out;
}

const double None = std::nan("");
} // namespace

class TestLimits : public QObject {
    Q_OBJECT
private slots:
    // The limits stand on the axis of their measurand, a line and a shade each, in the copy
    // for pictures and prints as on screen; a measurand the logfile lacks, or a hidden curve,
    // has none, and without limits the chart has no items at all.
    void limitItems_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("pressHigh");
        QTest::addColumn<double>("pressLow");
        QTest::addColumn<double>("tempHigh");
        QTest::addColumn<double>("tempLow");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << 2 << None << None << None << None << QStringList();
        QTest::newRow("both measurands")
            << 2 << 6.0 << 1.5 << 30.0 << None
            << QStringList{"PressLimitHighLine@6:L",  "PressLimitHighShade@6:L",
                           "PressLimitLowLine@1.5:L", "PressLimitLowShade@1.5:L",
                           "TempLimitHighLine@30:R",  "TempLimitHighShade@30:R"};
        QTest::newRow("pressure only logfile")
            << 0 << None << 2.5 << 30.0 << -5.0
            << QStringList{"PressLimitLowLine@2.5:L", "PressLimitLowShade@2.5:L"};
        QTest::newRow("temperature only logfile")
            << 1 << 6.0 << None << None << -5.0
            << QStringList{"TempLimitLowLine@-5:L", "TempLimitLowShade@-5:L"};
    }
    void limitItems() {
        QFETCH(int, code);
        QFETCH(double, pressHigh);
        QFETCH(double, pressLow);
        QFETCH(double, tempHigh);
        QFETCH(double, tempLow);
        QFETCH(QStringList, expected);
        TFixture f;
        Fill(f.Files[0], code, {1, 2, 3, 2, 1});
        f.Form.Settings().PressLimits = Limits(pressHigh, pressLow);
        f.Form.Settings().TempLimits = Limits(tempHigh, tempLow);
        f.Show(0);
        QCOMPARE(LimitItems(f.Chart), expected);
        if (expected.isEmpty()) QCOMPARE(f.Chart.itemCount(), 0);
        TLogChart copy;
        CopyChart(f.Chart, copy);
        QCOMPARE(LimitItems(copy), expected);
        if (code == 2) {
            // Pressure hidden by its legend entry: temperature moves to the left axis with
            // its limits; pressure's go.
            f.Chart.ClickLegendItem(f.Chart.legend->item(0));
            f.Chart.replot();
            QStringList temp = expected.filter(QStringLiteral("Temp"));
            temp.replaceInStrings(QStringLiteral(":R"), QStringLiteral(":L"));
            QCOMPARE(LimitItems(f.Chart), temp);
        }
    }

    // Limits are kept in a unit of their own; each logfile draws and lists them in its unit.
    void limitUnits_data() {
        QTest::addColumn<bool>("pressure");
        QTest::addColumn<int>("fileUnit");
        QTest::addColumn<int>("limitUnit");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("expected");
        QTest::newRow("bar in bar") << true << 0 << 0 << 6.25 << 6.25;
        QTest::newRow("bar in mbar") << true << 1 << 0 << 6.0 << 6000.0;
        QTest::newRow("mbar in bar") << true << 0 << 1 << 1500.0 << 1.5;
        QTest::newRow("bar in a user unit") << true << int(UserUnitCode) << 0 << 3.0 << 6.0;
        QTest::newRow("°C in °F") << false << 1 << 0 << 30.0 << 86.0;
        QTest::newRow("K in °C") << false << 0 << 2 << 300.0 << 26.85;
    }
    void limitUnits() {
        QFETCH(bool, pressure);
        QFETCH(int, fileUnit);
        QFETCH(int, limitUnit);
        QFETCH(double, limit);
        QFETCH(double, expected);
        TFixture f;
        TLogfile& L = f.Files[0];
        Fill(L, 2, {1, 2, 3});
        if (pressure) {
            L.SetPressunit(std::uint8_t(fileUnit));
            L.SetUserUnitFactor(2); // 2 units a bar
            f.Form.Settings().PressLimits = Limits(limit, None);
            f.Form.Settings().PressLimitUnit = limitUnit;
        } else {
            L.SetTempunit(std::uint8_t(fileUnit));
            f.Form.Settings().TempLimits = Limits(limit, None);
            f.Form.Settings().TempLimitUnit = limitUnit;
        }
        f.Show(0);
        const std::vector<QCPAbstractItem*>& items = TChartLimits::Of(f.Chart).Items();
        QCOMPARE(items.size(), std::size_t(2));
        auto* line = qobject_cast<QCPItemStraightLine*>(items.front());
        QVERIFY(line);
        QCOMPARE(line->point1->coords().y(), expected);
        // The list says the limit in the logfile's unit as well.
        const QString unit = pressure ? L.PressUnitStr() : L.TempUnitStr();
        QLocale locale;
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        QVERIFY2(f.Panel().Summary()->text().contains(
                     QStringLiteral("high ") + locale.toString(expected) + QChar(0x00A0) + unit),
                 qPrintable(f.Panel().Summary()->text()));
    }

    // Drawn, the outside beyond a limit is tinted and the inside stays as it was, in the
    // picture as on the page.
    void shadeIsDrawnOutsideOnly() {
        TFixture f;
        Fill(f.Files[0], 0, {1, 2, 3, 2, 1});
        f.Form.Settings().PressLimits = Limits(6, None);
        f.Show(0);
        TLogChart copy;
        copy.setBackground(QBrush(Qt::white));
        CopyChart(f.Chart, copy);
        const QSize size(800, 500);
        LayOutChart(copy, size);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QCPPainter painter(&image);
        copy.toPainter(&painter, size.width(), size.height());
        painter.end();
        // Pixels of a light tint of the pressure curve's blue, in a block around Bar.
        const auto tinted = [&](double Bar) {
            const int x = copy.axisRect()->center().x();
            const int y = int(copy.yAxis->coordToPixel(Bar));
            int count = 0;
            for (int dx = -8; dx < 8; ++dx)
                for (int dy = -8; dy < 8; ++dy) {
                    const QColor c = image.pixelColor(x + dx, y + dy);
                    if (c != QColor(Qt::white) && c.blue() == 255 && c.red() > 100) ++count;
                }
            return count;
        };
        QVERIFY(tinted(8.5) > 10);
        QCOMPARE(tinted(4.5), 0);
    }

    // An enhanced metafile hatches the outside as the screen does: a hatched brush for each
    // shade, pressure one way and temperature the other.
    void metafileHatches() {
        TFixture f;
        Fill(f.Files[0], 2, {1, 2, 3});
        f.Form.Settings().PressLimits = Limits(6, None);
        f.Form.Settings().TempLimits = Limits(None, 0);
        f.Show(0);
        const QByteArray emf = TChartPicture(f.Chart).Vector(QSize(600, 400), TPictureFormat::Emf);
        QVERIFY(!emf.isEmpty());
        // Every EMR_CREATEBRUSHINDIRECT: its style, colour and hatch.
        QList<QList<quint32>> brushes;
        const auto u32 = [&emf](qsizetype At) {
            return quint32(quint8(emf[At])) | quint32(quint8(emf[At + 1])) << 8 |
                   quint32(quint8(emf[At + 2])) << 16 | quint32(quint8(emf[At + 3])) << 24;
        };
        for (qsizetype at = 0; at + 8 <= emf.size();) {
            const quint32 type = u32(at), size = u32(at + 4);
            if (size < 8 || at + size > emf.size()) QFAIL("a broken record");
            if (type == 39) brushes << QList<quint32>{u32(at + 12), u32(at + 16), u32(at + 20)};
            at += size;
        }
        QList<quint32> hatches;
        for (const QList<quint32>& b : brushes)
            if (b[0] == 2) hatches << b[2];
        std::sort(hatches.begin(), hatches.end());
        QCOMPARE(hatches, (QList<quint32>{2, 3}));
    }

    // The list below the chart: hand-worked excursions of a small logfile, the summary with
    // their count, points and time outside and the first; hidden without limits and beside
    // other logfiles.
    void excursionList() {
        TFixture f;
        // 0 .. 7 s: high at 1-2 (extreme 8), low at 4-5 (extreme 0.1), high at 7 (9).
        Fill(f.Files[0], 2, {1, 7, 8, 2, 0.2, 0.1, 3, 9});
        Fill(f.Files[1], 2, {1, 2});
        f.Form.Settings().PressLimits = Limits(6, 0.5);
        f.Show(0);
        QVERIFY(f.Panel().isVisible());
        const TLogfile& L = f.Files[0];
        const auto at = [&L](int K) { return DateTimeToStr(MSecsToDateTime(SampleMSecs(L, K))); };
        const auto bar = [&L](double V) {
            return L.PressToStr(L.PressScale().Apply(Raw(V))) + QChar(0x00A0) + L.PressUnitStr();
        };
        const QList<QStringList> expected = {
            {"Pressure", "above high", at(1), at(2), "2", "2s", bar(8)},
            {"Pressure", "below low", at(4), at(5), "2", "2s", bar(0.1)},
            {"Pressure", "above high", at(7), at(7), "1", "1s", bar(9)},
        };
        const QTableWidget* table = f.Panel().Table();
        QCOMPARE(table->rowCount(), expected.size());
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < table->columnCount(); ++c)
                row << table->item(r, c)->text();
            QCOMPARE(row, expected[r]);
        }
        const QString summary = f.Panel().Summary()->text();
        QVERIFY2(summary.contains(QStringLiteral("3 excursion(s), 5 point(s) outside for 5s; the "
                                                 "first above from ") +
                                  at(1)),
                 qPrintable(summary));
        // The same as the finder gives for the whole logfile.
        const TExcursionList found =
            FindExcursions(L, TMeasurand::Pressure, f.Form.Settings().PressLimits, 0, 8);
        QCOMPARE(qsizetype(found.Events.size()), table->rowCount());

        f.Selected = {0, 1};
        f.Show(0);
        QVERIFY(!f.Panel().isVisible());
        f.Selected.clear();
        f.Form.Settings().PressLimits = TLimits();
        f.Show(0);
        QVERIFY(!f.Panel().isVisible());
        // A limit of a measurand the logfile lacks shows nothing either.
        f.Form.Settings().TempLimits = Limits(30, None);
        Fill(f.Files[0], 0, {1, 7});
        f.Show(0);
        QVERIFY(!f.Panel().isVisible());
    }

    // The dialog's limit fields: typed limits are taken with OK and drawn, an empty field is
    // no limit, a text that is no number or a high limit below the low one keeps the dialog
    // open with a message, and Cancel takes the limits back.
    void dialogFields() {
        TFixture f;
        Fill(f.Files[0], 2, {1, 7, 8, 2});
        f.Show(0);
        QCOMPARE(f.Chart.itemCount(), 0);
        const auto edit = [&f](const char* Name) {
            return f.Form.findChild<QLineEdit*>(QString::fromLatin1(Name));
        };
        // As the user types: select all, delete, type.
        const auto type = [](QLineEdit* Edit, const QString& Text) {
            Edit->selectAll();
            QTest::keyClick(Edit, Qt::Key_Delete);
            QTest::keyClicks(Edit, Text);
        };
        int accepted = 0;
        connect(&f.Form, &QDialog::accepted, this, [&accepted] { ++accepted; });
        ScriptedResponder messages;
        f.Settings.Script = [&](TSettingsForm& Form) {
            type(edit("PressHighLimit"), QStringLiteral("6.5"));
            type(edit("PressLowLimit"), QStringLiteral("x1"));
            messages.Expect(mtError, QStringLiteral("x1 is not a valid floating-point number"));
            Form.done(QDialog::Accepted);
            if (accepted != 0) return false;
            type(edit("PressLowLimit"), QStringLiteral("7"));
            messages.Expect(mtError, QStringLiteral("must not be below its low limit"));
            Form.done(QDialog::Accepted);
            if (accepted != 0) return false;
            type(edit("PressLowLimit"), QString());
            type(edit("TempLowLimit"), QStringLiteral("-5"));
            Form.done(QDialog::Accepted);
            return accepted == 1;
        };
        f.Page.SettingsClick(true);
        QCOMPARE(accepted, 1);
        QVERIFY(f.Form.PressLimits().HasHigh && !f.Form.PressLimits().HasLow);
        QCOMPARE(f.Form.PressLimits().High, 6.5);
        QVERIFY(f.Form.TempLimits().HasLow && !f.Form.TempLimits().HasHigh);
        QCOMPARE(f.Form.TempLimits().Low, -5.0);
        QCOMPARE(LimitItems(f.Chart),
                 (QStringList{"PressLimitHighLine@6.5:L", "PressLimitHighShade@6.5:L",
                              "TempLimitLowLine@-5:R", "TempLimitLowShade@-5:R"}));
        QVERIFY(f.Panel().isVisible());
        // The fields show the limits at the next opening; cleared and cancelled, they stay.
        f.Settings.Script = [&](TSettingsForm&) {
            if (edit("PressHighLimit")->text() != QStringLiteral("6.5")) return false;
            type(edit("PressHighLimit"), QString());
            type(edit("TempLowLimit"), QString());
            return false;
        };
        f.Page.SettingsClick(true);
        QVERIFY(f.Form.PressLimits().HasHigh);
        QVERIFY(f.Form.TempLimits().HasLow);
        QCOMPARE(LimitItems(f.Chart).size(), 4);
        // Cleared with OK, the chart and the list are as without limits.
        f.Settings.Script = [&](TSettingsForm&) {
            type(edit("PressHighLimit"), QString());
            type(edit("TempLowLimit"), QString());
            return true;
        };
        f.Page.SettingsClick(true);
        QCOMPARE(LimitItems(f.Chart), QStringList());
        QCOMPARE(f.Chart.itemCount(), 0);
        QVERIFY(!f.Panel().isVisible());
    }
};

QTEST_MAIN(TestLimits)
#include "test_limits.moc"
