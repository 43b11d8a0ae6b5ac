// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/LiveRecorder.h"

#include "device/DeviceOps.h"
#include "logdata/SampleTime.h"
#include "messages/Messages.h"
#include "protocol/DateTime.h"
#include "protocol/Tarvo.h"
#include "protocol/Units.h"
#include "serial/Connection.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>

int LiveRateCode(int Index) {
    if (Index >= 0 && Index <= 2) return Index + 21;
    if (Index >= 3 && Index < LiveRateCount) return Index - 3;
    return -1;
}

int LiveRateIndexForMs(std::int32_t IntervalMs) {
    for (int i = 0; i < LiveRateCount; ++i)
        if (SamplerateToMs(std::uint8_t(LiveRateCode(i))) == IntervalMs) return i;
    return -1;
}

std::int64_t LiveSamplesForDuration(std::int64_t DurationMs, std::int32_t IntervalMs) {
    if (DurationMs < 0 || IntervalMs <= 0) return 0;
    return DurationMs / IntervalMs + 1;
}

QString MeasurementCountText(std::int64_t Answers, std::int64_t Repeated) {
    if (Repeated <= 0) return QString::number(Answers);
    return QStringLiteral("%1 (%2 repeated)").arg(Answers).arg(Repeated);
}

void UpdateLiveFile(TTarvo& Tarvo, int RateIndex) {
    TLogfile& live = Tarvo.LiveData();
    live.SetStartTime(0);
    live.SetSource(fsLiveMeasurement);
    if (const int code = LiveRateCode(RateIndex); code >= 0) live.SetSamplerate(std::uint8_t(code));
    live.SetMeasurands(2);
    // The range as stored, so that the live logfile reads the same range as the instrument.
    live.SetPMIN(Tarvo.StoredPMIN());
    live.SetPMAX(Tarvo.StoredPMAX());
    live.SetPressunit(Tarvo.Pressunit());
    live.SetPresstype(Tarvo.Presstype());
    live.SetUserUnitFactor(Tarvo.UserUnitFactor());
    live.SetUserUnitString(Tarvo.UserUnitString());
    live.SetTMIN(Tarvo.TMIN());
    live.SetTMAX(Tarvo.TMAX());
    live.SetTempunit(Tarvo.Tempunit());
    live.SetSensorSerialNo(Tarvo.SensorSerial());
    // Last, since the range setters above fill the zoom: no samples, zooms unset, unchanged.
    live.Clear();
}

TLiveRecorder::TLiveRecorder(IDeviceHost& Host, TDeviceOps& Ops, IDeviceLink& Link, TTarvo& Tarvo,
                             QObject* Parent)
    : QObject(Parent), fHost(Host), fOps(Ops), fLink(Link), fTarvo(Tarvo) {
    SetClock({});
    fTimer.setSingleShot(true);
    fTimer.setTimerType(Qt::PreciseTimer);
    connect(&fTimer, &QTimer::timeout, this, &TLiveRecorder::Tick);
}

TLiveRecorder::~TLiveRecorder() {
    fTimer.stop();
}

void TLiveRecorder::SetClock(TMonotonicClock Clock) {
    if (!Clock)
        Clock = [] {
            using namespace std::chrono;
            return std::int64_t(
                duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
    fClock = std::move(Clock);
}

std::int64_t TLiveRecorder::ElapsedMs() const {
    return fStarted ? Now() : 0;
}

bool TLiveRecorder::Start() {
    if (fRunning) return true;
    if (!fLink.IsOpen()) return false;
    fIntervalMs = std::max<std::int32_t>(SamplerateToMs(fTarvo.LiveData().Samplerate()), 1);
    fAnswers = 0;
    fHeld = 0;
    fLastSlot = -1;
    fNextTick = 0;
    fLastError = seNone;
    fHost.ChangeState(asMeasuring);
    // The polling exchanges own the port for the whole recording.
    fLink.StopReceiver();
    fRunning = true;
    fStartWallMs = DateTimeToMSecs(DateTimeFromQt(QDateTime::currentDateTime()));
    fClockStart = fClock();
    fStarted = true;
    fTimer.start(0);
    return true;
}

void TLiveRecorder::Tick() {
    if (!fRunning) return;
    // The connection ended without telling us (its end stops the recording as well).
    if (!fLink.IsOpen()) {
        CutOff();
        return;
    }
    // The recording starts when its first request goes out: a hold-up before it (paint events
    // after Start) must not leave samples without any answer to hold.
    if (fAnswers == 0 && fLastSlot < 0 && fNextTick == 0) {
        fStartWallMs = DateTimeToMSecs(DateTimeFromQt(QDateTime::currentDateTime()));
        fClockStart = fClock();
    }
    const std::int64_t now = Now();
    // A timer that comes early waits for its tick.
    if (now < fNextTick * fIntervalMs) {
        fTimer.start(int(fNextTick * fIntervalMs - now));
        return;
    }
    // The request belongs to the tick due as it goes out: when the program was held up
    // after the timer was set, the ticks missed meanwhile are held, not this answer moved
    // back to the first of them.
    fNextTick = std::max(fNextTick, now / fIntervalMs);
    if (fSampleLimit > 0 && fNextTick >= fSampleLimit) {
        HoldUntil(fSampleLimit);
        Stop();
        return;
    }
    QString reply;
    TSerialError err = fLink.SendCommand(QStringLiteral("GCV\r"), reply, DefaultTimeout);
    fOps.WriteComLog();
    std::uint16_t press = 0, temp = 0;
    if (err == seNone) err = fTarvo.DecodeLiveDataRaw(reply, press, temp);
    if (err != seNone) {
        Fail(err);
        return;
    }
    const std::int64_t arrival = Now();
    TLogfile& live = fTarvo.LiveData();
    if (fAnswers == 0) live.SetStartTime(MSecsToDateTime(fStartWallMs));
    HoldUntil(fNextTick);
    Append(press, temp);
    fLastSlot = fNextTick;
    fLastPress = press;
    fLastTemp = temp;
    ++fAnswers;
    emit ValueReceived(press, temp, fStartWallMs + arrival);
    if (!fRunning) return;
    if (fSampleLimit > 0 && fLastSlot + 1 >= fSampleLimit)
        Stop();
    else
        ScheduleNext();
}

void TLiveRecorder::HoldUntil(std::int64_t Slot) {
    // Ticks skipped keep the value measured before them, so that sample k stays at
    // start + k x interval.
    for (std::int64_t slot = fLastSlot + 1; slot < Slot; ++slot) {
        Append(fLastPress, fLastTemp);
        ++fHeld;
    }
    fLastSlot = std::max(fLastSlot, Slot - 1);
}

void TLiveRecorder::Append(std::uint16_t Press, std::uint16_t Temp) {
    TLogfile& live = fTarvo.LiveData();
    live.AddData(Press);
    live.AddData(Temp);
}

void TLiveRecorder::ScheduleNext() {
    ++fNextTick;
    // Overran: the tick goes out at once, and Tick takes the latest one due.
    fTimer.start(int(std::max<std::int64_t>(fNextTick * fIntervalMs - Now(), 0)));
}

void TLiveRecorder::Fail(TSerialError Error) {
    fRunning = false;
    fTimer.stop();
    fLastError = Error;
    // Held as CutOff holds them, which the ending below no longer reaches: shown and saved
    // whole, not in the view of their first second.
    if (fTarvo.LiveData().Count() > 0) ZoomWhole(fTarvo.LiveData());
    // Ends the connection and tells the user; the values collected stay unsaved.
    fOps.RaiseComError(Error);
    emit Finished(TLiveEnd::CutOff);
}

void TLiveRecorder::ZoomWhole(TLogfile& Live) {
    TZoom& zoom = Live.CurrentZoom();
    zoom.SetPressMin(double(Live.PMIN_Unit()));
    zoom.SetPressMax(double(Live.PMAX_Unit()));
    zoom.SetTempMin(double(Live.TMIN_Unit()));
    zoom.SetTempMax(double(Live.TMAX_Unit()));
    zoom.SetTimeMin(Live.StartTime());
    zoom.SetTimeMax(MSecsToDateTime(SampleMSecs(Live, Live.Count() / 2)));
}

void TLiveRecorder::CutOff() {
    if (!fRunning) return;
    fRunning = false;
    fTimer.stop();
    // The values are held as a stopped recording's are: shown and saved whole, not in the
    // view of its first second.
    if (fTarvo.LiveData().Count() > 0) ZoomWhole(fTarvo.LiveData());
    emit Finished(TLiveEnd::CutOff);
}

TLiveEnd TLiveRecorder::Stop() {
    if (!fRunning) return TLiveEnd::CutOff;
    fRunning = false;
    fTimer.stop();
    // The flags change after the message box, by setting and clearing only: its event loop
    // may end the connection (an unplug), whose flags must stay as that left them.
    TLogfile& live = fTarvo.LiveData();
    TLiveEnd end = TLiveEnd::Stopped;
    // Samples that repeat an answer are no measurements of their own: answers count.
    if (fAnswers <= TooFewAnswers) {
        MessageDlg(QStringLiteral("Too few Measurements recorded for displaying Data"),
                   mtInformation, mbOKOnly);
        live.SetStartTime(0);
        live.Clear();
        end = TLiveEnd::TooFew;
    } else {
        ZoomWhole(live);
    }
    if (end == TLiveEnd::TooFew)
        fHost.ChangeState(0, asMeasuring | asLiveData);
    else
        fHost.ChangeState(asLiveData, asMeasuring);
    // A connection that ended meanwhile has no receiver to restart.
    if (fLink.IsOpen()) fOps.StartReceiver();
    emit Finished(end);
    return end;
}
