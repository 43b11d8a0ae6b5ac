// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/HoldTestPanel.h"

#include "logdata/LogStats.h"
#include "logdata/SampleTime.h"
#include "protocol/DateTime.h"
#include "protocol/Logfile.h"
#include "view/LogChart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- entries

namespace {
// Seventeen significant digits in the C locale read back as the same double whatever the user's
// locale: 0.5 gives "0.5", 0.1 gives "0.10000000000000001".
QString Plain(double V) {
    return QString::number(V, 'g', 17);
}

// Read in the C locale, matching Plain. Infinite or NaN text fails, and Value is left unchanged on
// any failure.
bool ReadPlain(const QString& Text, double& Value) {
    bool ok = false;
    const double v = QLocale::c().toDouble(Text, &ok);
    if (!ok || !std::isfinite(v)) return false;
    Value = v;
    return true;
}
} // namespace

// For example, drop 0.5 in the pressure unit, no nominal, 10 s averaging, 4 checkpoints and no
// coefficient give "drop=0.5;percent=0;nominal=;average=10;checkpoints=4;coefficient=". An unset
// optional value is written as empty.
QString THoldTestEntries::ToText() const {
    return QStringLiteral("drop=%1;percent=%2;nominal=%3;average=%4;checkpoints=%5;coefficient=%6")
        .arg(Plain(MaxDrop), MaxDropPercent ? QStringLiteral("1") : QStringLiteral("0"),
             HasNominal ? Plain(Nominal) : QString(), Plain(AverageSeconds),
             QString::number(Checkpoints), HasTempCoefficient ? Plain(TempCoefficient) : QString());
}

// Starts from the default entries. Parts without "=", unknown keys and values out of range keep
// the default: "drop=-1" and "checkpoints=30" change nothing. When a key repeats, the last valid
// value wins.
THoldTestEntries THoldTestEntries::FromText(const QString& Text) {
    THoldTestEntries e;
    for (const QString& part : Text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1).trimmed();
        double v = 0;
        if (key == QLatin1String("drop")) {
            if (ReadPlain(value, v) && v >= 0) e.MaxDrop = v;
        } else if (key == QLatin1String("percent")) {
            e.MaxDropPercent = value == QLatin1String("1");
        } else if (key == QLatin1String("nominal")) {
            // An empty or unreadable value clears HasNominal, as "nominal=" from ToText does. The
            // stale Nominal is zeroed below.
            e.HasNominal = ReadPlain(value, e.Nominal);
        } else if (key == QLatin1String("average")) {
            if (ReadPlain(value, v) && v >= 0 && v <= 1e9) e.AverageSeconds = v;
        } else if (key == QLatin1String("checkpoints")) {
            bool ok = false;
            const int k = value.toInt(&ok);
            if (ok && k >= 1 && k <= 24) e.Checkpoints = k;
        } else if (key == QLatin1String("coefficient")) {
            e.HasTempCoefficient = ReadPlain(value, e.TempCoefficient);
        }
    }
    // Unset optional values are zeroed so that operator== does not tell apart entries that differ
    // only in a value not in use.
    if (!e.HasNominal) e.Nominal = 0;
    if (!e.HasTempCoefficient) e.TempCoefficient = 0;
    return e;
}

// Exact comparison, including the doubles. SetEntries relies on it to see that a field rounded a
// stored value.
bool THoldTestEntries::operator==(const THoldTestEntries& O) const {
    return MaxDrop == O.MaxDrop && MaxDropPercent == O.MaxDropPercent &&
           HasNominal == O.HasNominal && Nominal == O.Nominal &&
           AverageSeconds == O.AverageSeconds && Checkpoints == O.Checkpoints &&
           HasTempCoefficient == O.HasTempCoefficient && TempCoefficient == O.TempCoefficient;
}

// ---------------------------------------------------------------- controller

void THoldTestController::SetLogfile(const TLogfile* File, int Index) {
    // The window is reset to the whole logfile only when the slot, first sample time, interval or
    // point count changed. Showing the same logfile again keeps an edited window, while a
    // recording that gained points is reset to its new span.
    fFile = File;
    fIndex = File ? Index : -1;
    if (File) {
        const std::int64_t n = LogPointCount(*File);
        const TKey key{Index, SampleMSecs(*File, 0), File->IntervalMs(), n};
        if (!(key == fWindowOf)) {
            fWindowOf = key;
            // A logfile without points gets the window 0 to 0.
            fFrom = n > 0 ? SampleMSecs(*File, 0) : 0;
            fTo = n > 0 ? SampleMSecs(*File, n - 1) : 0;
        }
    }
    // Evaluated even without a logfile, which leaves the "no logfile on show" result.
    Evaluate();
}

void THoldTestController::SetWindow(std::int64_t From, std::int64_t To) {
    fFrom = From;
    fTo = To;
    Evaluate();
}

// Only stored; nothing is evaluated until TakeCursors uses them.
void THoldTestController::SetCursors(std::optional<std::int64_t> A, std::optional<std::int64_t> B) {
    fA = A;
    fB = B;
}

bool THoldTestController::TakeCursors() {
    if (!CursorsSet()) return false;
    // The cursors can be in either order: A at 12:10 and B at 12:00 give the window 12:00 to
    // 12:10.
    SetWindow(std::min(*fA, *fB), std::max(*fA, *fB));
    return true;
}

void THoldTestController::SetEntries(const THoldTestEntries& Entries) {
    fEntries = Entries;
    Evaluate();
}

bool THoldTestController::HasTemperature() const {
    // Only measurand code 2 counts as having temperature.
    return fFile && fFile->Measurands() == 2;
}

THoldTestInput THoldTestController::Input() const {
    THoldTestInput in;
    in.FromMSecs = fFrom;
    in.ToMSecs = fTo;
    in.MaxDrop = fEntries.MaxDrop;
    in.MaxDropPercent = fEntries.MaxDropPercent;
    in.HasNominal = fEntries.HasNominal;
    in.Nominal = fEntries.Nominal;
    in.AverageSeconds = fEntries.AverageSeconds;
    in.Checkpoints = fEntries.Checkpoints;
    // A remembered coefficient stays in the entries but does not apply to a logfile without
    // temperature, which would have no result at all.
    in.HasTempCoefficient = fEntries.HasTempCoefficient && HasTemperature();
    // With no coefficient in use, zero is passed rather than the remembered value.
    in.TempCoefficient = in.HasTempCoefficient ? fEntries.TempCoefficient : 0;
    return in;
}

// Every setter that changes the window, logfile or entries calls this, so fResult always matches
// them.
void THoldTestController::Evaluate() {
    if (!fFile) {
        fResult = THoldTestResult();
        // The lower-case error becomes "No logfile on show." in Reasons.
        fResult.Error = QStringLiteral("no logfile on show");
        return;
    }
    fResult = EvaluateHoldTest(*fFile, Input());
}

QString THoldTestController::Verdict() const {
    if (!fResult.Ok) return QStringLiteral("No result");
    return fResult.Passed ? QStringLiteral("Passed") : QStringLiteral("Not passed");
}

QStringList THoldTestController::Reasons() const {
    if (!fResult.Ok) {
        QString why = fResult.Error;
        // Errors are phrased to fit inside a sentence; the first letter is raised and a full stop
        // added so the reason stands alone.
        if (!why.isEmpty()) why[0] = why[0].toUpper();
        return {why + u'.'};
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return HoldTestReasons(fResult, fFile->PressUnitStr(), locale, fFile->PressDecimals());
}

namespace {
QString TimeText(const TLogfile& F, std::int64_t MSecs) {
    // Milliseconds only where the points lie between whole seconds.
    const TDateTime t = MSecsToDateTime(MSecs);
    // Milliseconds are shown only when the interval is not a whole number of seconds: 500 ms
    // points show them, 2000 ms points do not.
    return F.IntervalMs() % 1000 != 0 ? DateTimeToStrMs(t) : DateTimeToStr(t);
}

// Within a window of one day the time of day is enough: the date stands in the window's fields.
QString TimeInWindow(const TLogfile& F, const THoldTestResult& R, std::int64_t MSecs) {
    // The date is dropped only if both ends of the window fall on the same ISO date and the full
    // text really begins with the date and a space. Otherwise the full text is kept.
    const QString full = TimeText(F, MSecs);
    const QString date = DateToStr(MSecsToDateTime(MSecs)) + u' ';
    const bool oneDay = IsoDateText(R.FirstMSecs) == IsoDateText(R.LastMSecs);
    return oneDay && full.startsWith(date) ? full.mid(date.size()) : full;
}
} // namespace

// Label and value pairs for the value table. The list is empty when there is no result, and rows
// for the corrected change, nominal and temperature appear only when the result has them.
QList<QStringList> THoldTestController::ValueRows() const {
    QList<QStringList> rows;
    if (!fResult.Ok) return rows;
    const TLogfile& f = *fFile;
    const QString pu = u' ' + f.PressUnitStr();
    const QString tu = u' ' + f.TempUnitStr();
    const auto p = [&](double V) { return f.PressToStr(V) + pu; };
    // Positive values get a "+"; zero gets no sign.
    const auto signedP = [&](double V) { return (V > 0 ? QStringLiteral("+") : QString()) + p(V); };
    const THoldTestResult& r = fResult;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto withTemp = [&](double Press, double Temp) {
        return r.HasTemperature ? p(Press) + QStringLiteral(",  ") + f.TempToStr(Temp) + tu
                                : p(Press);
    };
    rows << QStringList{QStringLiteral("Start"), withTemp(r.StartPressure, r.StartTemperature)};
    rows << QStringList{QStringLiteral("End"), withTemp(r.EndPressure, r.EndTemperature)};
    QString change = signedP(r.Change);
    // The percentage is left out when the start pressure is zero, to avoid a division by zero.
    // Start 10 and change -0.25 add " (-2.50 %)", with the locale's decimal separator.
    if (r.StartPressure != 0)
        change += QStringLiteral(" (%1 %)").arg(
            locale.toString(r.Change / r.StartPressure * 100.0, 'f', 2));
    rows << QStringList{QStringLiteral("Change"), change};
    if (r.HasCorrectedChange)
        rows << QStringList{QStringLiteral("Corrected change"), signedP(r.CorrectedChange)};
    rows << QStringList{QStringLiteral("Allowed drop"), p(r.AllowedDrop)};
    if (r.HasNominal) rows << QStringList{QStringLiteral("Nominal pressure"), p(r.Nominal)};
    rows << QStringList{QStringLiteral("Minimum"),
                        p(r.MinPressure) + QStringLiteral(" at ") + TimeInWindow(f, r, r.MinMSecs)};
    if (r.HasTemperature)
        rows << QStringList{QStringLiteral("Temperature"), f.TempToStr(r.MinTemperature) +
                                                               QStringLiteral(" to ") +
                                                               f.TempToStr(r.MaxTemperature) + tu};
    // Whole seconds of the span between the first and last point, with the rest cut off.
    rows << QStringList{QStringLiteral("Duration"),
                        DurationText((r.LastMSecs - r.FirstMSecs) / 1000)};
    return rows;
}

// Four cells per checkpoint: time, pressure, delta (empty without one), and "faster" or empty.
// ShowState bolds a row whose fourth cell is not empty.
QList<QStringList> THoldTestController::CheckpointRows() const {
    QList<QStringList> rows;
    if (!fResult.Ok) return rows;
    const TLogfile& f = *fFile;
    for (const THoldCheckpoint& c : fResult.Checkpoints) {
        QString delta;
        if (c.HasDelta)
            delta = (c.Delta > 0 ? QStringLiteral("+") : QString()) + f.PressToStr(c.Delta);
        rows << QStringList{TimeInWindow(f, fResult, c.MSecs), f.PressToStr(c.Pressure), delta,
                            c.Faster ? QStringLiteral("faster") : QString()};
    }
    return rows;
}

// ---------------------------------------------------------------- marks on the chart

THoldTestMarks::~THoldTestMarks() {
    // Removes the marks from the chart when the panel goes. The chart must therefore still exist
    // at that point.
    Clear();
}

// QPointer skips items that the chart has already deleted. A replot is queued only if there were
// marks to remove.
void THoldTestMarks::Clear() {
    const bool had = !fItems.isEmpty();
    for (const QPointer<QCPAbstractItem>& item : fItems)
        if (item) fChart.removeItem(item);
    fItems.clear();
    if (had) fChart.replot(QCustomPlot::rpQueuedReplot);
}

// Only marks that still exist on the chart.
QList<QCPAbstractItem*> THoldTestMarks::Items() const {
    QList<QCPAbstractItem*> items;
    for (const QPointer<QCPAbstractItem>& item : fItems)
        if (item) items << item.data();
    return items;
}

// Each call replaces the previous marks. There are none without a result or a pressure axis: one
// circle per checkpoint at its time and pressure, filled black when it is marked faster and white
// otherwise.
void THoldTestMarks::Show(const THoldTestResult& Result) {
    Clear();
    QCPAxis* press = fChart.PressAxis();
    if (!Result.Ok || !press) return;
    for (const THoldCheckpoint& c : Result.Checkpoints) {
        auto* mark = new QCPItemTracer(&fChart);
        mark->setLayer(QStringLiteral("overlay"));
        mark->setSelectable(false);
        mark->setStyle(QCPItemTracer::tsCircle);
        mark->setSize(9);
        // Black outline: it reads on any curve colour and on paper in black and white.
        mark->setPen(QPen(Qt::black, 1.5));
        mark->setBrush(c.Faster ? QBrush(Qt::black) : QBrush(Qt::white));
        mark->position->setAxes(fChart.xAxis, press);
        mark->position->setType(QCPItemPosition::ptPlotCoords);
        // The key uses the same conversion as the chart's time axis, so the circle sits on the
        // curve's point.
        mark->position->setCoords(MSecsToChartKey(c.MSecs), c.Pressure);
        fItems << mark;
    }
    fChart.replot(QCustomPlot::rpQueuedReplot);
}

// ---------------------------------------------------------------- panel

namespace {
// Decimals of the pressure and coefficient fields. Stored values with more decimals are rounded to
// these by SetEntries.
constexpr int ValueDecimals = 4;
// 1000 bar in pascal, with room.
constexpr double MaxValue = 1e8;
} // namespace

// The marks draw on Chart, which must outlive the panel.
THoldTestPanel::THoldTestPanel(TLogChart& Chart, QWidget* Parent) : QFrame(Parent), fMarks(Chart) {
    setObjectName(QStringLiteral("HoldTestPanel"));
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A low window scrolls the panel rather than squeezing its fields.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    // The body has no parent until setWidget, which makes the scroll area its owner.
    auto* body = new QWidget;
    scroll->setWidget(body);
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(8, 6, 8, 6);
    l->setSpacing(4);

    auto* title = new QLabel(QStringLiteral("Pressure test"), body);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    l->addWidget(title);
    // The result first: it stays in sight while the fields below are edited.
    VerdictLabel = new QLabel(body);
    VerdictLabel->setObjectName(QStringLiteral("HoldVerdictLabel"));
    QFont big = VerdictLabel->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2);
    VerdictLabel->setFont(big);
    VerdictLabel->setAlignment(Qt::AlignCenter);
    VerdictLabel->setFrameShape(QFrame::Box);
    VerdictLabel->setContentsMargins(4, 4, 4, 4);
    l->addWidget(VerdictLabel);
    ReasonsLabel = new QLabel(body);
    ReasonsLabel->setObjectName(QStringLiteral("HoldReasonsLabel"));
    ReasonsLabel->setWordWrap(true);
    ReasonsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(ReasonsLabel);
    l->addSpacing(4);

    // Kept for FitWidth, which measures the fields' width.
    auto* g = new QGridLayout;
    fGrid = g;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    g->setColumnStretch(1, 1);
    l->addLayout(g);
    int row = 0;
    const auto label = [&](const char* Text) {
        auto* lab = new QLabel(QString::fromUtf8(Text), body);
        g->addWidget(lab, row, 0);
        return lab;
    };
    const auto dateEdit = [&](const char* Name) {
        auto* e = new QDateTimeEdit(body);
        e->setObjectName(QString::fromLatin1(Name));
        // The instrument's wall clock: no zone, so no hour is skipped or doubled.
        e->setTimeSpec(Qt::UTC);
        e->setCalendarPopup(true);
        e->setKeyboardTracking(false); // a window only once the time is typed whole
        return e;
    };
    label("From");
    FromEdit = dateEdit("HoldFromEdit");
    g->addWidget(FromEdit, row++, 1, 1, 2);
    label("To");
    ToEdit = dateEdit("HoldToEdit");
    g->addWidget(ToEdit, row++, 1, 1, 2);
    CursorsButton = new QPushButton(QStringLiteral("From cursors A and B"), body);
    CursorsButton->setObjectName(QStringLiteral("HoldCursorsButton"));
    CursorsButton->setToolTip(
        QStringLiteral("The window from cursor A to cursor B (set them with \"Measure\")"));
    g->addWidget(CursorsButton, row++, 1, 1, 2);

    const auto spin = [&](const char* Name, double Min, double Max, int Decimals) {
        auto* e = new QDoubleSpinBox(body);
        e->setObjectName(QString::fromLatin1(Name));
        e->setRange(Min, Max);
        e->setDecimals(Decimals);
        e->setKeyboardTracking(false); // evaluated when a number is complete
        return e;
    };
    label("Allowed drop");
    DropEdit = spin("HoldDropEdit", 0, MaxValue, ValueDecimals);
    g->addWidget(DropEdit, row, 1);
    DropUnitBox = new QComboBox(body);
    DropUnitBox->setObjectName(QStringLiteral("HoldDropUnitBox"));
    // Index 1 means per cent (FieldEntries reads it so). ShowState replaces item 0's text with the
    // logfile's pressure unit.
    DropUnitBox->addItems({QStringLiteral("bar"), QStringLiteral("%")});
    DropUnitBox->setToolTip(QStringLiteral("In the pressure unit or in per cent of the start "
                                           "pressure"));
    g->addWidget(DropUnitBox, row++, 2);

    NominalCheck = new QCheckBox(QStringLiteral("Nominal"), body);
    NominalCheck->setObjectName(QStringLiteral("HoldNominalCheck"));
    NominalCheck->setToolTip(QStringLiteral("The minimum must not lie below the nominal test "
                                            "pressure"));
    g->addWidget(NominalCheck, row, 0);
    NominalEdit = spin("HoldNominalEdit", -MaxValue, MaxValue, ValueDecimals);
    g->addWidget(NominalEdit, row, 1);
    fNominalUnit = new QLabel(body);
    g->addWidget(fNominalUnit, row++, 2);

    label("Averaging");
    // 0 to 86400 s, that is up to one day, with one decimal.
    AverageEdit = spin("HoldAverageEdit", 0, 86400, 1);
    AverageEdit->setToolTip(QStringLiteral("Start and end pressure as means over this time; 0: "
                                           "the first and the last point"));
    g->addWidget(AverageEdit, row, 1);
    g->addWidget(new QLabel(QStringLiteral("s"), body), row++, 2);

    label("Checkpoints");
    CheckpointsEdit = new QSpinBox(body);
    CheckpointsEdit->setObjectName(QStringLiteral("HoldCheckpointsEdit"));
    // The same range, 1 to 24, that FromText accepts.
    CheckpointsEdit->setRange(1, 24);
    CheckpointsEdit->setKeyboardTracking(false);
    CheckpointsEdit->setToolTip(QStringLiteral("Equal intervals of the window"));
    g->addWidget(CheckpointsEdit, row++, 1);

    CoefficientCheck = new QCheckBox(QStringLiteral("Temp. coeff."), body);
    CoefficientCheck->setObjectName(QStringLiteral("HoldCoefficientCheck"));
    CoefficientCheck->setToolTip(QStringLiteral(
        "Corrects the change by the temperature: pressure per degree; the corrected change "
        "decides"));
    g->addWidget(CoefficientCheck, row, 0);
    CoefficientEdit = spin("HoldCoefficientEdit", -1e6, 1e6, ValueDecimals);
    g->addWidget(CoefficientEdit, row, 1);
    fCoefficientUnit = new QLabel(body);
    g->addWidget(fCoefficientUnit, row++, 2);

    ValuesLabel = new QLabel(body);
    ValuesLabel->setObjectName(QStringLiteral("HoldValuesLabel"));
    // Rich text, because ShowState builds the values as an HTML table.
    ValuesLabel->setTextFormat(Qt::RichText);
    ValuesLabel->setWordWrap(true);
    ValuesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(ValuesLabel);

    CheckpointTable = new QTableWidget(0, 4, body);
    CheckpointTable->setObjectName(QStringLiteral("HoldCheckpointTable"));
    CheckpointTable->setHorizontalHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Pressure"), QStringLiteral("Δ"), QString()});
    CheckpointTable->verticalHeader()->setVisible(false);
    CheckpointTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CheckpointTable->setSelectionMode(QAbstractItemView::NoSelection);
    CheckpointTable->setFocusPolicy(Qt::NoFocus);
    // The table never scrolls. ShowState makes it as tall as all its rows.
    CheckpointTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CheckpointTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    l->addWidget(CheckpointTable);

    auto* buttons = new QHBoxLayout;
    fButtons = buttons;
    PrintButton = new QPushButton(QStringLiteral("Print Test Report"), body);
    PrintButton->setObjectName(QStringLiteral("HoldPrintButton"));
    SaveButton = new QPushButton(QStringLiteral("Save Test Report (PDF)"), body);
    SaveButton->setObjectName(QStringLiteral("HoldSaveButton"));
    buttons->addWidget(PrintButton);
    buttons->addWidget(SaveButton);
    l->addLayout(buttons);
    l->addStretch(1);

    fScroll = scroll;
    fBody = body;
    CheckpointTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DropUnitBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    // The panel only signals the report requests; it builds no report itself.
    connect(PrintButton, &QPushButton::clicked, this, &THoldTestPanel::PrintReportRequested);
    connect(SaveButton, &QPushButton::clicked, this, &THoldTestPanel::SaveReportRequested);
    // TakeCursors returns false while a cursor is missing, and then nothing changes.
    connect(CursorsButton, &QPushButton::clicked, this, [this] {
        if (fController.TakeCursors()) ShowState();
    });
    // These fields also change when ShowState fills them. The fShowing guard in WindowEdited keeps
    // those changes from setting the window again.
    connect(FromEdit, &QDateTimeEdit::dateTimeChanged, this, &THoldTestPanel::WindowEdited);
    connect(ToEdit, &QDateTimeEdit::dateTimeChanged, this, &THoldTestPanel::WindowEdited);
    for (QDoubleSpinBox* e : {DropEdit, NominalEdit, AverageEdit, CoefficientEdit})
        connect(e, &QDoubleSpinBox::valueChanged, this, &THoldTestPanel::FieldsChanged);
    connect(CheckpointsEdit, &QSpinBox::valueChanged, this, &THoldTestPanel::FieldsChanged);
    connect(DropUnitBox, &QComboBox::currentIndexChanged, this, &THoldTestPanel::FieldsChanged);
    connect(NominalCheck, &QCheckBox::toggled, this, &THoldTestPanel::FieldsChanged);
    connect(CoefficientCheck, &QCheckBox::toggled, this, &THoldTestPanel::FieldsChanged);
    // Fills the fields with the defaults and makes the controller hold what the fields show.
    SetEntries(THoldTestEntries());
    hide();
}

THoldTestPanel::~THoldTestPanel() = default;

void THoldTestPanel::SetLogfile(const TLogfile* File, int Index) {
    fController.SetLogfile(File, Index);
    ShowState();
}

void THoldTestPanel::SetCursors(std::optional<std::int64_t> A, std::optional<std::int64_t> B) {
    fController.SetCursors(A, B);
    // Enabled only while both cursors are set and a logfile is on show.
    CursorsButton->setEnabled(fController.CursorsSet() && fController.Logfile());
}

// No EntriesChanged is emitted here. Only user edits in FieldsChanged emit it.
void THoldTestPanel::SetEntries(const THoldTestEntries& E) {
    fController.SetEntries(E);
    ShowState();
    // The test uses what the fields show: a stored value beyond a field's range or decimals
    // is taken as the field holds it.
    if (const THoldTestEntries shown = FieldEntries(); !(shown == fController.Entries())) {
        fController.SetEntries(shown);
        ShowState();
    }
}

THoldTestEntries THoldTestPanel::FieldEntries() const {
    THoldTestEntries e;
    e.MaxDrop = DropEdit->value();
    e.MaxDropPercent = DropUnitBox->currentIndex() == 1;
    e.HasNominal = NominalCheck->isChecked();
    e.Nominal = NominalEdit->value();
    e.AverageSeconds = AverageEdit->value();
    e.Checkpoints = CheckpointsEdit->value();
    e.HasTempCoefficient = CoefficientCheck->isChecked();
    e.TempCoefficient = CoefficientEdit->value();
    return e;
}

// ShowState's setValue and setChecked calls emit these signals. Without the guard each one would
// read the half-updated fields back and overwrite the entries.
void THoldTestPanel::FieldsChanged() {
    if (fShowing) return;
    fController.SetEntries(FieldEntries());
    ShowState();
    emit EntriesChanged(fController.Entries());
}

// Reads both fields as the instrument's wall-clock times. Their order is not checked here.
void THoldTestPanel::WindowEdited() {
    if (fShowing) return;
    fController.SetWindow(DateTimeToMSecs(DateTimeFromQt(FromEdit->dateTime())),
                          DateTimeToMSecs(DateTimeFromQt(ToEdit->dateTime())));
    ShowState();
}

// fShowing stays set while the fields are filled, so their change signals are ignored. The marks
// are drawn only after it is cleared.
void THoldTestPanel::ShowState() {
    fShowing = true;
    const TLogfile* f = fController.Logfile();
    const THoldTestEntries& e = fController.Entries();
    const QString unit = f ? f->PressUnitStr() : QString();
    // Without a logfile the first choice reads "unit" rather than an empty item.
    DropUnitBox->setItemText(0, unit.isEmpty() ? QStringLiteral("unit") : unit);
    DropUnitBox->setCurrentIndex(e.MaxDropPercent ? 1 : 0);
    DropEdit->setValue(e.MaxDrop);
    NominalCheck->setChecked(e.HasNominal);
    NominalEdit->setValue(e.Nominal);
    NominalEdit->setEnabled(e.HasNominal);
    fNominalUnit->setText(unit);
    AverageEdit->setValue(e.AverageSeconds);
    CheckpointsEdit->setValue(e.Checkpoints);
    CoefficientCheck->setChecked(e.HasTempCoefficient);
    CoefficientEdit->setValue(e.TempCoefficient);
    const bool temp = fController.HasTemperature();
    CoefficientCheck->setEnabled(temp);
    CoefficientEdit->setEnabled(temp && e.HasTempCoefficient);
    // With temperature the coefficient's unit is pressure unit per temperature unit; without it
    // only the pressure unit is shown.
    fCoefficientUnit->setText(f && temp ? unit + u'/' + f->TempUnitStr() : unit);

    // Milliseconds in the fields only where the points lie between whole seconds.
    const QLocale locale;
    // For example, a 250 ms interval appends ".zzz", so the window can start between whole
    // seconds.
    const QString format = ShortDateFormat(locale) + u' ' + LongTimeFormat(locale) +
                           (f && f->IntervalMs() % 1000 != 0 ? QStringLiteral(".zzz") : QString());
    for (QDateTimeEdit* d : {FromEdit, ToEdit}) {
        d->setDisplayFormat(format);
        d->setEnabled(f != nullptr);
    }
    // Set after the display format so the new format applies; the change signals are ignored while
    // fShowing is set.
    FromEdit->setDateTime(DateTimeToQt(MSecsToDateTime(fController.From())));
    ToEdit->setDateTime(DateTimeToQt(MSecsToDateTime(fController.To())));
    CursorsButton->setEnabled(fController.CursorsSet() && f);

    const THoldTestResult& r = fController.Result();
    VerdictLabel->setText(fController.Verdict());
    // Colour helps on screen; the words carry the result on their own.
    VerdictLabel->setStyleSheet(
        !r.Ok      ? QString()
        : r.Passed ? QStringLiteral("QLabel { color: #006400; border: 2px solid #006400; }")
                   : QStringLiteral("QLabel { color: #b00000; border: 2px solid #b00000; }"));
    const QStringList reasons = fController.Reasons();
    ReasonsLabel->setText(reasons.join(u'\n'));
    ReasonsLabel->setVisible(!reasons.isEmpty());
    QString values;
    // One HTML row per value pair. Escaping keeps a unit text with "<" or "&" from being read as
    // markup.
    for (const QStringList& row : fController.ValueRows())
        values += QStringLiteral("<tr><td>%1&nbsp;&nbsp;</td><td>%2</td></tr>")
                      .arg(row[0].toHtmlEscaped(), row[1].toHtmlEscaped());
    ValuesLabel->setText(values.isEmpty()
                             ? QString()
                             : QStringLiteral("<table>") + values + QStringLiteral("</table>"));
    ValuesLabel->setVisible(!values.isEmpty());

    const QList<QStringList> rows = fController.CheckpointRows();
    CheckpointTable->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(rows[i][c]);
            item->setTextAlignment((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            // The whole row is bold when the checkpoint is marked "faster".
            if (!rows[i][3].isEmpty()) {
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            CheckpointTable->setItem(i, c, item);
        }
    CheckpointTable->setVisible(!rows.isEmpty());
    // As tall as its rows: the panel scrolls, not the table.
    int height = CheckpointTable->horizontalHeader()->sizeHint().height() +
                 2 * CheckpointTable->frameWidth();
    for (int i = 0; i < CheckpointTable->rowCount(); ++i)
        height += CheckpointTable->rowHeight(i);
    CheckpointTable->setFixedHeight(height);
    // Called after the table is filled, because FitWidth sizes the columns to their contents.
    FitWidth();
    PrintButton->setEnabled(r.Ok);
    SaveButton->setEnabled(r.Ok);
    fShowing = false;
    // Marks are drawn only while the panel is on show. showEvent and hideEvent keep them in step
    // when that changes.
    if (!isHidden())
        fMarks.Show(r);
    else
        fMarks.Clear();
}

// The vertical scroll bar's width is always counted, so a bar that appears in a low window does
// not squeeze the fields.
void THoldTestPanel::FitWidth() {
    // As wide as the fields, the buttons and the table's columns need (they change with the
    // unit and the time format), never squeezed by the chart; the texts below wrap.
    int table = 2 * CheckpointTable->frameWidth();
    CheckpointTable->resizeColumnsToContents();
    for (int c = 0; c < CheckpointTable->columnCount(); ++c)
        table += CheckpointTable->columnWidth(c);
    const QMargins m = fBody->layout()->contentsMargins();
    // The widest of the field grid, the buttons and the table decides.
    const int inner = std::max({fGrid->sizeHint().width(), fButtons->sizeHint().width(), table});
    setFixedWidth(inner + m.left() + m.right() + fScroll->verticalScrollBar()->sizeHint().width() +
                  2 * frameWidth());
}

void THoldTestPanel::showEvent(QShowEvent* Event) {
    QFrame::showEvent(Event);
    // Draws the marks for the current result, which ShowState skipped while the panel was hidden.
    fMarks.Show(fController.Result());
}

void THoldTestPanel::hideEvent(QHideEvent* Event) {
    QFrame::hideEvent(Event);
    // A hidden panel leaves no marks on the chart.
    fMarks.Clear();
}
