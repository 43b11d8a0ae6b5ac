// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DeviceSession.h"

#include "device/LiveRecorder.h"
#include "messages/Messages.h"
#include "protocol/Tarvo.h"
#include "serial/Connection.h"

#include <QMetaObject>
#include <QVector>
#include <cmath>
#include <vector>

namespace {
// What the owner's side learns of the connection with each piece of news.
struct TSnapshot {
    bool PortOpen = false;
    std::uint8_t OpenPort = 0;
    TConnectionEnd LastEnd = TConnectionEnd::None;
    TDateTime ClockReadAt = 0;
    QString ComLogFile;
    std::shared_ptr<TTarvo> Device; // the instrument's fields, when the owner's record takes them
};
} // namespace

// Lives on the session's thread: owns the link, the operations, the recorder and their
// record, and is their host. Every call on the owner goes there queued.
class TSessionWorker : public QObject, public IDeviceHost, public IMessageResponder {
public:
    TSessionWorker(TDeviceSession& Session, std::unique_ptr<IDeviceLink> Link)
        : fSession(Session), fLink(std::move(Link)) {}

    // On the session's thread, before any request.
    void Init() {
        // A link injected by the owner is kept; otherwise the serial connection is made here, on
        // the session's thread, so the notifiers of its port belong to that thread.
        if (!fLink) fLink = std::make_unique<TSerialConnection>();
        // The order matters: the operations hold the link, and the recorder holds both the
        // operations and the link, so each is made after what it refers to.
        fOps = std::make_unique<TDeviceOps>(*this, *fLink, fTarvo);
        // The log's switch is read from the atomic fComLogOn, which Post sets on the owner's
        // thread before each request; the worker never calls the owner's source itself.
        fOps->ComLog().SetEnabledSource([this] { return fSession.fComLogOn.load(); });
        // The recorder is a child of the worker, but Teardown deletes it explicitly, before the
        // operations and the link it refers to are reset.
        fRecorder = new TLiveRecorder(*this, *fOps, *fLink, fTarvo, this);
        // The recorder and the worker both live on the session's thread, so these handlers run
        // there and pass the news on through ToOwner.
        connect(fRecorder, &TLiveRecorder::ValueReceived, this, &TSessionWorker::LiveValue);
        connect(fRecorder, &TLiveRecorder::Finished, this, &TSessionWorker::LiveEnded);
        // The operations' messages are shown on the owner's thread.
        fPreviousResponder = SetThreadMessageResponder(this);
    }
    // On the session's thread, as it ends.
    void Teardown() {
        // The thread's previous responder is put back before the objects this worker owns are
        // destroyed.
        SetThreadMessageResponder(fPreviousResponder);
        // The recorder goes first because it refers to the operations and the link; the operations
        // go before the link they hold by reference.
        delete fRecorder;
        fRecorder = nullptr;
        fOps.reset();
        fLink.reset();
    }

    TDeviceOps& Ops() { return *fOps; }
    IDeviceLink& Link() { return *fLink; }
    TLiveRecorder& Recorder() { return *fRecorder; }
    TTarvo& Record() { return fTarvo; }

    // Runs a request and reports its end.
    void Run(TSessionRequest Request, const std::function<TSerialError(TSessionWorker&)>& Body,
             const std::function<void(TSerialError)>& After) {
        // The cancel flag is cleared when each request starts, so a cancel left over from an
        // earlier download does not stop this one.
        fSession.fCancel = false;
        const TSerialError err = Body(*this);
        // Only a successful settings read, settings transfer or memory clear changes the
        // instrument's fields, so only these copy the record for the owner; a failed ReadSettings
        // sends no device fields.
        const bool device = err == seNone && (Request == TSessionRequest::ReadSettings ||
                                              Request == TSessionRequest::TransferSettings ||
                                              Request == TSessionRequest::ClearMemory);
        const TSnapshot snap = Snapshot(device);
        // The snapshot is applied before After and Done run, so both already see the owner's port,
        // end and record as the request left them.
        ToOwner([this, snap, Request, err, After] {
            Apply(snap);
            if (After) After(err);
            // The owner is busy while a request waits or runs, and only then.
            if (--fSession.fPending == 0) fSession.fOwner.ChangeState(0, asBusy);
            emit fSession.Done(Request, err);
        });
    }

    // ---- IDeviceHost, on the session's thread ----
    std::uint8_t StateFlags() const override { return fFlags; }
    void ChangeState(std::uint8_t Set, std::uint8_t Clear = 0) override {
        // The worker's copy keeps every flag, busy included, because the operations read it back
        // through StateFlags.
        fFlags = std::uint8_t((fFlags & ~Clear) | Set);
        // The owner's busy flag follows the requests (Post and Run), not the operations: one
        // source, so that it never shows idle between a request's post and its start.
        const auto set = std::uint8_t(Set & ~asBusy), clear = std::uint8_t(Clear & ~asBusy);
        ToOwner([this, set, clear] { fSession.fOwner.ChangeState(set, clear); });
    }
    void ShowProgress(const QString& Title, const QString& Action) override {
        ToOwner([this, Title, Action] { fSession.fOwner.ShowProgress(Title, Action); });
    }
    void SetProgressTitle(const QString& Title) override {
        ToOwner([this, Title] { fSession.fOwner.SetProgressTitle(Title); });
    }
    void SetProgressAction(const QString& Action) override {
        ToOwner([this, Action] { fSession.fOwner.SetProgressAction(Action); });
    }
    void HideProgress() override {
        ToOwner([this] { fSession.fOwner.HideProgress(); });
    }
    void ShowDownloadProgress(const TDownloadProgress& Progress) override {
        ToOwner([this, Progress] { fSession.fOwner.ShowDownloadProgress(Progress); });
    }
    bool CancelRequested() const override {
        // The session's destructor sets fEnding, so a running download also sees a cancel and
        // stops before its next block.
        return fSession.fCancel.load() || fSession.fEnding.load();
    }
    void KeepLogfiles(TTarvo&, std::vector<std::unique_ptr<TLogfile>>& Staged) override {
        // The logfiles move into a shared holder that the queued call carries to the owner's
        // thread, where they go into the owner's record, not into fTarvo. Staged is cleared
        // because a moved-from vector is left in an unspecified state.
        auto files = std::make_shared<std::vector<std::unique_ptr<TLogfile>>>(std::move(Staged));
        Staged.clear();
        ToOwner([this, files] { PutStagedLogfiles(fSession.fRecord, *files); });
    }
    void DeviceEvent(TDeviceEvent Event) override {
        // The recording is this thread's: it is cut off here, and its end reaches the owner
        // with its values.
        if (Event == TDeviceEvent::Ending && fRecorder) fRecorder->CutOff();
        // Only a connect or a memory clear changes the instrument's fields the owner shows, so
        // only those events carry a copy of the record.
        const bool device =
            Event == TDeviceEvent::Connected || Event == TDeviceEvent::MemoryCountsChanged;
        const TSnapshot snap = Snapshot(device);
        ToOwner([this, snap, Event] {
            Apply(snap);
            fSession.fOwner.DeviceEvent(Event);
        });
    }

    // ---- IMessageResponder: every message of this thread is an OK-only notice ----
    TMsgDlgBtn Answer(const TMessage& Message) override {
        // The dialog is queued to the owner's thread and nobody waits for it; the operation goes
        // on with the answer returned below.
        ToOwner([Message] {
            MessageDlg(Message.Text, Message.Kind, Message.Buttons, Message.Default);
        });
        // OK when the message offers it, otherwise the button CautiousButton picks from those
        // offered.
        return (Message.Buttons & mbOK) ? mbOK : CautiousButton(Message.Buttons);
    }

    void StartLive(std::uint8_t Rate) {
        UpdateLiveFile(fTarvo, -1);
        fTarvo.LiveData().SetSamplerate(Rate);
        // Counting restarts at 0, so the first NewSamples of this recording sends the live logfile
        // from its first sample.
        fSentSamples = 0;
    }

private:
    template <typename F> void ToOwner(F&& Call) {
        // Queued on fSession, so Call runs in the thread of fSession's event loop, never on this
        // one; all it needs must be captured by value.
        QMetaObject::invokeMethod(&fSession, std::forward<F>(Call), Qt::QueuedConnection);
    }
    TSnapshot Snapshot(bool Device) const {
        // Taken on the session's thread and copied into the queued call, so the owner never reads
        // the worker's operations or record across threads.
        TSnapshot s;
        s.PortOpen = fOps->PortOpen();
        s.OpenPort = fOps->OpenPort();
        s.LastEnd = fOps->LastEnd();
        s.ClockReadAt = fOps->ClockReadAt();
        s.ComLogFile = fOps->LastComLogFile();
        if (Device) {
            // A fresh record takes only the instrument's fields, so the owner gets a copy and not
            // a pointer into fTarvo.
            s.Device = std::make_shared<TTarvo>();
            s.Device->AssignDevice(fTarvo);
        }
        return s;
    }
    // On the owner's thread.
    void Apply(const TSnapshot& Snap) {
        fSession.fPortOpen = Snap.PortOpen;
        fSession.fOpenPort = Snap.OpenPort;
        fSession.fLastEnd = Snap.LastEnd;
        fSession.fClockReadAt = Snap.ClockReadAt;
        fSession.fComLogFile = Snap.ComLogFile;
        // Without device fields only the connection data changes, and the owner's flags are left
        // alone.
        if (!Snap.Device) return;
        fSession.fRecord.AssignDevice(*Snap.Device);
        // The commands that follow the instrument's fields (its logger counts) follow them now.
        fSession.fOwner.ChangeState(0, 0);
    }
    // The samples the live logfile gained since the last news, for the owner's copy.
    QVector<quint16> NewSamples() {
        // Sends only what is new: with 10 samples in the logfile and fSentSamples 7, it sends
        // samples 7, 8 and 9 and sets fSentSamples to 10.
        const TLogfile& live = fTarvo.LiveData();
        QVector<quint16> values;
        for (int i = fSentSamples; i < live.Count(); ++i)
            values << quint16(live.GetData(i));
        fSentSamples = live.Count();
        return values;
    }
    // On the owner's thread: its live logfile takes the samples it lacks (from Start on), and
    // the counts follow the recorder's.
    void TakeLive(const QVector<quint16>& Values, TDateTime Start, std::int64_t Answers,
                  std::int64_t Held) {
        TLogfile& live = fSession.fRecord.LiveData();
        // Only an empty copy takes the start time; later batches only append to it.
        if (live.Count() == 0) live.SetStartTime(Start);
        for (const quint16 v : Values)
            live.AddData(v);
        fSession.fLive.fAnswers = Answers;
        fSession.fLive.fHeld = Held;
    }
    // The new samples, the start time and the recorder's counts are read here, on the session's
    // thread, and only copies cross to the owner.
    void LiveValue(quint16 Press, quint16 Temp, qint64 MSecs) {
        const QVector<quint16> values = NewSamples();
        const TDateTime start = fTarvo.LiveData().StartTime();
        const std::int64_t answers = fRecorder->Answers(), held = fRecorder->HeldSamples();
        const std::int32_t interval = fRecorder->IntervalMs();
        ToOwner([this, values, start, answers, held, interval, Press, Temp, MSecs] {
            TakeLive(values, start, answers, held);
            fSession.fLive.fIntervalMs = interval;
            emit fSession.ValueReceived(Press, Temp, MSecs);
        });
    }
    void LiveEnded(TLiveEnd End) {
        const QVector<quint16> values = NewSamples();
        const TLogfile& mine = fTarvo.LiveData();
        const TDateTime start = mine.StartTime();
        // The zoom is copied by value here, because the owner's logfile must not share the
        // worker's.
        const TZoom zoom = mine.CurrentZoom();
        const std::int64_t answers = fRecorder->Answers(), held = fRecorder->HeldSamples();
        ToOwner([this, values, start, zoom, End, answers, held] {
            TLogfile& live = fSession.fRecord.LiveData();
            // TooFew empties the owner's copy and its start time, and only the counts are kept;
            // any other end appends the last samples and takes the worker's zoom bounds when the
            // copy holds any values.
            if (End == TLiveEnd::TooFew) {
                live.SetStartTime(0);
                live.Clear();
                TakeLive({}, 0, answers, held);
            } else {
                TakeLive(values, start, answers, held);
                if (live.Count() > 0) live.CurrentZoom().AssignBounds(zoom);
            }
            fSession.fLive.fRunning = false;
            emit fSession.LiveFinished(End);
        });
    }

    TDeviceSession& fSession;
    std::unique_ptr<IDeviceLink> fLink;
    TTarvo fTarvo;
    std::unique_ptr<TDeviceOps> fOps;
    TLiveRecorder* fRecorder = nullptr;
    std::uint8_t fFlags = 0;
    IMessageResponder* fPreviousResponder = nullptr;
    int fSentSamples = 0;
};

TDeviceSession::TDeviceSession(IDeviceHost& Owner, TTarvo& Record,
                               std::unique_ptr<IDeviceLink> Link, QObject* Parent)
    : QObject(Parent), fOwner(Owner), fRecord(Record) {
    fThread.setObjectName(QStringLiteral("DeviceSession"));
    // A link that is a QObject moves to the session's thread with the worker, so its events are
    // delivered there.
    if (auto* object = dynamic_cast<QObject*>(Link.get())) object->moveToThread(&fThread);
    // The worker is made on the caller's thread but moved before the thread starts, so Init and
    // every queued request run on the session's thread.
    fWorker = new TSessionWorker(*this, std::move(Link));
    fWorker->moveToThread(&fThread);
    // Made and ended on the session's thread: its port's notifiers belong there.
    connect(
        &fThread, &QThread::started, fWorker, [w = fWorker] { w->Init(); }, Qt::DirectConnection);
    // finished is emitted from the ending thread, and with a direct connection Teardown and the
    // delete run there, where the port's notifiers belong.
    connect(
        &fThread, &QThread::finished, fWorker,
        [w = fWorker] {
            w->Teardown();
            delete w;
        },
        Qt::DirectConnection);
    fThread.start();
}

TDeviceSession::~TDeviceSession() {
    // The worker never waits for this thread, so this wait ends with its running exchange; a
    // download stops before its next block.
    fEnding = true;
    fThread.quit();
    // The wait returns only after the finished handler has torn down and deleted the worker, so no
    // queued call of this session's worker runs afterwards.
    fThread.wait();
}

// These reach the worker's objects from the caller's thread; they exist only between Init and
// Teardown.
TDeviceOps& TDeviceSession::Ops() {
    return fWorker->Ops();
}
IDeviceLink& TDeviceSession::Link() {
    return fWorker->Link();
}
TLiveRecorder& TDeviceSession::Recorder() {
    return fWorker->Recorder();
}

void TDeviceSession::Post(TSessionRequest Request,
                          std::function<TSerialError(TSessionWorker&)> Run) {
    Post(Request, std::move(Run), {});
}

void TDeviceSession::Post(TSessionRequest Request, std::function<TSerialError(TSessionWorker&)> Run,
                          std::function<void(TSerialError)> After) {
    // The busy flag is set only by the first waiting request: two posts take fPending from 0 to 2,
    // and only the end of the second (1 to 0) in Run clears it.
    if (fPending++ == 0) fOwner.ChangeState(asBusy);
    // The switch is sampled on the owner's thread at each post; the worker reads this copy for the
    // whole request.
    fComLogOn = fComLogSource ? fComLogSource() : false;
    QMetaObject::invokeMethod(
        fWorker, [w = fWorker, Request, Run, After] { w->Run(Request, Run, After); },
        Qt::QueuedConnection);
}

void TDeviceSession::Connect(std::uint8_t Port) {
    Post(TSessionRequest::Connect, [Port](TSessionWorker& W) { return W.Ops().Connect(Port); });
}

void TDeviceSession::Disconnect() {
    Post(TSessionRequest::Disconnect, [](TSessionWorker& W) {
        W.Ops().Disconnect();
        return seNone;
    });
}

void TDeviceSession::Fail(TSerialError Error) {
    Post(TSessionRequest::Fail, [Error](TSessionWorker& W) {
        W.Ops().RaiseComError(Error);
        return Error;
    });
}

void TDeviceSession::ReadSettings() {
    // Each request that talks to the instrument checks the port first and returns seNoCom without
    // any exchange when it is closed.
    Post(TSessionRequest::ReadSettings, [](TSessionWorker& W) -> TSerialError {
        if (!W.Ops().PortOpen()) return seNoCom;
        return W.Ops().ReadSettings();
    });
}

void TDeviceSession::TransferSettings(const QString& Command, const TTarvo& Settings,
                                      TDateTime ClockSet) {
    // The settings are copied on the owner's thread into a shared record, so the worker reads its
    // own copy and never the owner's record.
    auto settings = std::make_shared<TTarvo>();
    settings->AssignDevice(Settings);
    Post(TSessionRequest::TransferSettings,
         [Command, settings, ClockSet](TSessionWorker& W) -> TSerialError {
             if (!W.Ops().PortOpen()) return seNoCom;
             const TSerialError err = W.Ops().TransferSettings(Command, settings.get());
             // The clock runs from the acknowledgement on.
             if (err == seNone && !std::isnan(ClockSet)) W.Ops().ClockWasSet(ClockSet);
             return err;
         });
}

void TDeviceSession::Download() {
    Post(TSessionRequest::Download, [](TSessionWorker& W) -> TSerialError {
        if (!W.Ops().PortOpen()) return seNoCom;
        // Only the error reaches the owner; the kept logfiles arrive through KeepLogfiles.
        return W.Ops().ReadLoggerMemory().Error;
    });
}

void TDeviceSession::ClearMemory() {
    Post(TSessionRequest::ClearMemory, [](TSessionWorker& W) -> TSerialError {
        if (!W.Ops().PortOpen()) return seNoCom;
        return W.Ops().ClearLoggerMemory();
    });
}

void TDeviceSession::CloseForFile() {
    Post(TSessionRequest::CloseForFile, [](TSessionWorker& W) {
        // Without an open port there is nothing to end, and the request only reports seNone.
        if (W.Ops().PortOpen()) W.Ops().CloseSerial();
        return seNone;
    });
}

void TDeviceSession::CloseForExit() {
    Post(TSessionRequest::CloseForExit, [](TSessionWorker& W) {
        W.Ops().CloseForExit();
        return seNone;
    });
}

void TDeviceSession::DeviceRemoved() {
    Post(TSessionRequest::Removed, [](TSessionWorker& W) {
        W.Ops().DeviceRemoved();
        return seNone;
    });
}

void TDeviceSession::Reconnect(std::uint8_t Port, std::int32_t Serial, TReconnectDone Done) {
    // Shared between the body on the session's thread and After on the owner's thread; After runs
    // only after the body has returned, because Run queues it then.
    auto found = std::make_shared<std::optional<std::int32_t>>();
    Post(
        TSessionRequest::Reconnect,
        [Port, Serial, found](TSessionWorker& W) {
            return W.Ops().Reconnect(Port, Serial, *found);
        },
        [Done, found](TSerialError Error) {
            if (Done) Done(Error, *found);
        });
}

void TDeviceSession::StartLive() {
    // The counts are reset and fRunning set on the owner's side before the post, so the owner
    // shows a running recording at once; After clears it again when the start fails.
    const std::uint8_t rate = fRecord.LiveData().Samplerate();
    fLive.fAnswers = 0;
    fLive.fHeld = 0;
    fLive.fRunning = true;
    Post(
        TSessionRequest::StartLive,
        [rate](TSessionWorker& W) -> TSerialError {
            W.StartLive(rate);
            // A recorder that fails to start reports seNoCom.
            return W.Recorder().Start() ? seNone : seNoCom;
        },
        [this](TSerialError Error) {
            if (Error != seNone) fLive.fRunning = false;
        });
}

void TDeviceSession::TLive::Stop() {
    // Stop and CutOff only queue the request; the recording's end reaches the owner later through
    // LiveEnded.
    fSession.Post(TSessionRequest::StopLive, [](TSessionWorker& W) {
        W.Recorder().Stop();
        return seNone;
    });
}

void TDeviceSession::TLive::CutOff() {
    fSession.Post(TSessionRequest::CutOffLive, [](TSessionWorker& W) {
        W.Recorder().CutOff();
        return seNone;
    });
}
