// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logdata/SampleTime.h" // DurationText of the status
#include "protocol/SerialError.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

class IDeviceHost;
class IDeviceLink;
class TDeviceOps;
class TLogfile;
class TTarvo;

// The polling rates a live recording offers, in the order of the rate list.
constexpr int LiveRateCount = 22;
// The sample-rate code of rate list entry Index (0..21): entries 0..2 are the fast codes
// 21..23, the others codes 0..18. -1 for any other index.
int LiveRateCode(int Index);
// The rate list entry whose interval is IntervalMs; -1 when none has it.
int LiveRateIndexForMs(std::int32_t IntervalMs);

// The text of the measurement count: the answers received, and beside them the samples that
// repeat an earlier answer for an interval in which no answer came: "400 (151 repeated)", or
// "400" when none was repeated.
QString MeasurementCountText(std::int64_t Answers, std::int64_t Repeated);

// The samples of a recording that lasts DurationMs: the ticks 0, I, 2I ... up to the duration,
// floor(DurationMs / IntervalMs) + 1.
std::int64_t LiveSamplesForDuration(std::int64_t DurationMs, std::int32_t IntervalMs);

// A monotonic clock in milliseconds; only differences of its readings count.
using TMonotonicClock = std::function<std::int64_t()>;

// Prepares the live logfile for a new recording: no samples, zooms unset, start time 0,
// header from the instrument record (the pressure range as stored), pressure and temperature
// interleaved. RateIndex < 0 (no entry selected) keeps the previous sample-rate code.
void UpdateLiveFile(TTarvo& Tarvo, int RateIndex);

// How a recording ended.
enum class TLiveEnd {
    Stopped, // by the user, with enough values: the recording is held
    TooFew,  // by the user after two answers or fewer: the values were discarded
    CutOff,  // the connection ended: the values stay, unsaved
};

// Records live values of the connected instrument into the live logfile: "GCV" at a fixed
// rate, each answer decoded and appended (pressure, then temperature).
//
// Timing. The logfile keeps only its start time and the nominal interval, so sample k must
// belong to start + k x interval. Tick k is therefore due at start + k x interval on a
// monotonic clock (a precise single-shot timer rescheduled each time), never relative to the
// previous tick, so answer times do not add up. A request belongs to the latest tick that is
// due when it goes out: when an answer took longer than the interval, or the program itself
// was held up, the ticks missed are skipped - no burst of requests follows - and their
// samples hold the previous answer, so the sample count always equals the ticks elapsed and
// every stored sample keeps its true time; HeldSamples() counts these repeated values. The
// start time is the wall clock at which the first request went out.
class TLiveRecorder : public QObject {
    Q_OBJECT
public:
    TLiveRecorder(IDeviceHost& Host, TDeviceOps& Ops, IDeviceLink& Link, TTarvo& Tarvo,
                  QObject* Parent = nullptr);
    ~TLiveRecorder() override;

    // The clock the ticks are counted on (a steady clock unless set); set before Start.
    void SetClock(TMonotonicClock Clock);
    // Ends the recording as the user's stop does once it holds Samples samples (0: no
    // limit); a tick due beyond the limit is not asked for. Set before Start.
    void SetSampleLimit(std::int64_t Samples) { fSampleLimit = Samples; }
    // A stop after this many answers or fewer discards the recording.
    static constexpr std::int64_t TooFewAnswers = 2;

    // Starts polling at the interval of the live logfile's sample-rate code (UpdateLiveFile
    // has prepared it): sets the measuring flag, stops the receiver, sends the first request
    // at once. False when no link is open.
    bool Start();
    // The user stops. After two answers or fewer (whatever the samples that repeat them)
    // the user is told and the values are discarded; otherwise the current zoom spans the whole
    // recording and the finished recording is held. The receiver runs again. Returns how it ended;
    // nothing happens (CutOff is returned) when no recording runs.
    TLiveEnd Stop();
    // The connection ended elsewhere (disconnect, removal, error): polling stops, the values
    // stay unsaved and the current zoom spans them. The flags are the connection's end's business.
    void CutOff();

    bool Running() const { return fRunning; }
    std::int32_t IntervalMs() const { return fIntervalMs; }
    // Answers received, and samples that hold the previous answer for a skipped tick.
    std::int64_t Answers() const { return fAnswers; }
    std::int64_t HeldSamples() const { return fHeld; }
    // Milliseconds since the first request, on the recorder's clock.
    std::int64_t ElapsedMs() const;
    // The failure that cut the recording off, seNone otherwise.
    TSerialError LastError() const { return fLastError; }

signals:
    // One answer: the raw values and the wall-clock time of its arrival in the milliseconds
    // of the sample-time functions.
    void ValueReceived(quint16 Press, quint16 Temp, qint64 ArrivalMSecs);
    // The recording ended; for Stopped and TooFew after the flags changed.
    void Finished(TLiveEnd End);

private:
    void Tick();
    void ScheduleNext();
    std::int64_t Now() const { return fClock() - fClockStart; }
    // Fills the ticks before Slot with the previous answer.
    void HoldUntil(std::int64_t Slot);
    // Stops polling after a failed exchange, holds the values as CutOff does and reports the
    // failure (ends the connection).
    void Fail(TSerialError Error);
    void Append(std::uint16_t Press, std::uint16_t Temp);
    // The current zoom spans the whole recording: its ranges and its time.
    static void ZoomWhole(TLogfile& Live);

    IDeviceHost& fHost;
    TDeviceOps& fOps;
    IDeviceLink& fLink;
    TTarvo& fTarvo;
    QTimer fTimer;
    TMonotonicClock fClock;
    std::int64_t fClockStart = 0;  // clock reading at the first request
    bool fStarted = false;         // a recording was started: the clock runs
    std::int64_t fSampleLimit = 0; // 0: none
    std::int64_t fStartWallMs = 0; // wall clock of the first request
    std::int32_t fIntervalMs = 250;
    std::int64_t fNextTick = 0;  // index of the tick to send next, at the earliest
    std::int64_t fLastSlot = -1; // sample slot of the last answer
    std::uint16_t fLastPress = 0, fLastTemp = 0;
    std::int64_t fAnswers = 0;
    std::int64_t fHeld = 0;
    bool fRunning = false;
    TSerialError fLastError = seNone;
};
