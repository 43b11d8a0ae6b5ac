// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/DeviceOps.h"

#include "device/OnceGuard.h"
#include "messages/Messages.h"
#include "protocol/DateTime.h"
#include "protocol/HexText.h"
#include "protocol/Tarvo.h"

#include <QScopedValueRollback>

namespace {
// A connection is ended once at a time. Ending lets pending events run (the state is applied, a
// recording stops); a second end that arrives among them (the link's loss and the port
// watcher's removal both report an unplug) finds one already running and does nothing, so the
// user is told once and the log saved once.
using TEndingScope = TOnceGuard;

// One sentence for each logfile that lost a value, named by its start time as the list shows it.
QStringList LostValueTexts(const std::vector<std::unique_ptr<TLogfile>>& Logfiles) {
    QStringList lines;
    for (const auto& f : Logfiles)
        if (LostValue(*f))
            lines << QStringLiteral("The logfile started %1 holds an odd number of values (%2) "
                                    "of pressure and temperature: a value was lost, and after "
                                    "it pressure and temperature may be swapped.")
                         .arg(DateTimeToStr(f->StartTime()))
                         .arg(f->Count());
    return lines;
}
} // namespace

void IDeviceHost::KeepLogfiles(TTarvo& Record, std::vector<std::unique_ptr<TLogfile>>& Staged) {
    PutStagedLogfiles(Record, Staged);
}

TDeviceOps::TDeviceOps(IDeviceHost& Host, IDeviceLink& Link, TTarvo& Tarvo)
    : fHost(Host), fLink(Link), fTarvo(Tarvo) {
    // The link tells of its device's loss outside the device's notifications; the removal
    // ends the connection like the port watcher's.
    const std::weak_ptr<int> alive = fAlive;
    fLink.SetLossHandler([this, alive] {
        if (!alive.expired()) DeviceRemoved();
    });
}

TDeviceOps::~TDeviceOps() {
    fLink.SetLossHandler(nullptr);
    if (fReceiverStarted) fLink.StopReceiver();
}

TConnectionPhase TDeviceOps::Phase() const {
    if (!fLink.IsOpen()) return TConnectionPhase::Idle;
    if (fLink.DeviceLost()) return TConnectionPhase::Lost;
    const std::uint8_t flags = fHost.StateFlags();
    if (flags & asMeasuring) return TConnectionPhase::Measuring;
    if (flags & asBusy) return TConnectionPhase::Busy;
    return TConnectionPhase::Connected;
}

void TDeviceOps::WriteCommand(const QString& Command) {
    fLink.WriteString(Command);
    fComLog.AddSent(fLink.LastExchange());
}

void TDeviceOps::BeginExchange(const QString& Title, const QString& Action) {
    fHost.ChangeState(asBusy);
    fHost.ShowProgress(Title, Action);
    fLink.StopReceiver();
}

bool TDeviceOps::Abandoned(int Ends) {
    if (!EndedSince(Ends)) return false;
    // The end hid the progress, but a step after it may have shown it again.
    fHost.HideProgress();
    return true;
}

void TDeviceOps::EndExchange() {
    fHost.ChangeState(0, asBusy);
    fHost.HideProgress();
}

void TDeviceOps::SaveComLog() {
    QString file;
    if (fComLog.SaveComLog(&file) && !file.isEmpty()) fLastComLogFile = file;
}

void TDeviceOps::StartReceiver() {
    // The handler outlives nothing: once this object is gone the guard has expired.
    const std::weak_ptr<int> alive = fAlive;
    fLink.StartReceiver([this, alive] {
        if (!alive.expired()) OnEventChar();
    });
    fReceiverStarted = true;
}

TSerialError TDeviceOps::Connect(std::uint8_t Port) {
    return Identify(Port, nullptr, nullptr);
}

TSerialError TDeviceOps::Reconnect(std::uint8_t Port, std::int32_t Serial,
                                   std::optional<std::int32_t>& Found) {
    // Only this attempt is quiet: a message of anything else that runs meanwhile is shown.
    const QScopedValueRollback<bool> quiet(fQuiet, true);
    Found.reset();
    return Identify(Port, &Serial, &Found);
}

void TDeviceOps::Tell(const QString& Text, TMsgDlgType Kind) {
    if (!fQuiet) MessageDlg(Text, Kind, mbOKOnly);
}

TSerialError TDeviceOps::Identify(std::uint8_t Port, const std::int32_t* Required,
                                  std::optional<std::int32_t>* Found) {
    if (Port == 0) {
        RaiseComError(seNoCom);
        return seNoCom;
    }
    if (!fLink.Open(Port)) {
        RaiseComError(seComOpenError);
        return seComOpenError;
    }
    // An unplug handled while events run ends this connection and tells the user; the
    // connect then fails without a word of its own.
    const int ends = fEndCount;
    BeginExchange(QStringLiteral("Connecting Device"), QString());
    if (Abandoned(ends)) return seNoCom;

    // The instrument is identified into a record of its own, so that a failed or refused
    // identification leaves nothing of it in the held record.
    auto candidate = std::make_unique<TTarvo>();
    candidate->AssignDevice(fTarvo);

    // A rejected command or a missing reply is tried again; anything else ends at once.
    QString reply;
    TSerialError err = seNone;
    int attempts = 0;
    do {
        err = fLink.SendCommand(QStringLiteral("GDI\r"), reply, DefaultTimeout);
        WriteComLog();
        ++attempts;
        if (Abandoned(ends)) return seNoCom;
    } while ((err == seBadCommand || err == seComTimeout) && attempts < IdentifyAttempts);
    // The instrument's clock is compared with the PC's as the reply arrives, not after the
    // sensor exchanges that follow.
    const TDateTime clockRead = err == seNone ? DateTimeFromQt(fPcClock()) : 0;
    QString message; // the decoder's own text for its failure
    if (err == seNone) {
        err = candidate->DecodeParamStr(reply);
        message = DecodeParamMessage(err);
    }
    // The instrument has room for 12 sensor records; more cannot be identified.
    if (err == seNone && candidate->HasLogger() && candidate->SensorCount() > MaxSensors)
        err = seRangeError;
    if (err != seNone) {
        RaiseComError(err, message);
        return err;
    }
    if (Found) *Found = candidate->Serial();
    if (Required && candidate->Serial() != *Required) {
        // Another instrument: its connection ends as the user's would, and it never reaches
        // the held record.
        fHost.HideProgress();
        End(TConnectionEnd::User);
        return seBadID;
    }

    fHost.SetProgressTitle(QStringLiteral("Reading Sensor Data"));
    if (candidate->HasLogger()) {
        for (int i = 0; i < candidate->SensorCount(); ++i) {
            err = fLink.SendCommand(QStringLiteral("GSI%1\r").arg(i), reply, DefaultTimeout);
            WriteComLog();
            if (err == seNone) err = candidate->DecodeSensorInfo(reply, std::uint8_t(i));
            if (err != seNone) {
                RaiseComError(err);
                return err;
            }
            if (Abandoned(ends)) return seNoCom;
        }
    }

    fHost.HideProgress();
    fTarvo.AssignDevice(*candidate);
    fClockReadAt = clockRead;
    const std::uint8_t logger = fTarvo.HasLogger() ? asHasLogger : 0;
    fHost.ChangeState(asConnected | logger, std::uint8_t(asBusy | (asHasLogger & ~logger)));
    if (Abandoned(ends)) return seNoCom;
    fHost.DeviceEvent(TDeviceEvent::Connected);
    if (Abandoned(ends)) return seNoCom;
    StartReceiver();
    return seNone;
}

void TDeviceOps::Disconnect() {
    End(TConnectionEnd::User);
}

void TDeviceOps::CloseSerial() {
    End(TConnectionEnd::FileOpened);
}

void TDeviceOps::OnEventChar() {
    if (!fLink.IsOpen()) return;
    const QString text = TrimText(fLink.ReadInput());
    // Any other line is consumed; the receiver has ended with this notification.
    if (text == QLatin1String("ESC")) End(TConnectionEnd::Instrument);
}

void TDeviceOps::RaiseComError(TSerialError ErrType, const QString& Message) {
    End(TConnectionEnd::Error, ErrType, Message);
}

void TDeviceOps::DeviceRemoved() {
    End(TConnectionEnd::Removed);
}

void TDeviceOps::CloseForExit() {
    End(TConnectionEnd::Exit);
}

void TDeviceOps::End(TConnectionEnd How, TSerialError Error, const QString& Message) {
    if (How == TConnectionEnd::Error) {
        fHost.HideProgress();
        if (Error == seNone) return;
        // An exchange that failed because the device went away is that removal, not a fault
        // of the instrument: the user gets the removal message once.
        if (fLink.DeviceLost()) How = TConnectionEnd::Removed;
    }
    const bool open = fLink.IsOpen();
    // Only the user's disconnect, the error reaction and the file's opening end what is
    // already closed (they bring the flags and the log in order all the same).
    if (!open && (How == TConnectionEnd::Instrument || How == TConnectionEnd::Removed ||
                  How == TConnectionEnd::Exit))
        return;
    const TEndingScope ending(fEnding);
    if (!ending || How == TConnectionEnd::None) return;
    ++fEndCount;
    // Known from the first step on: the host may ask while a step lets events run.
    fLastEnd = How;
    auto clearFlags = [this] { fHost.ChangeState(0, DisconnectMask); };
    auto sendEsc = [this] {
        if (fLink.IsOpen()) WriteCommand(QStringLiteral("ESC\r"));
    };
    auto stopRecording = [this] { fHost.DeviceEvent(TDeviceEvent::Ending); };

    // The order of the steps differs by the way the connection ends.
    switch (How) {
    case TConnectionEnd::User:
        stopRecording();
        clearFlags();
        sendEsc();
        SaveComLog();
        fLink.Close();
        break;
    case TConnectionEnd::FileOpened:
        stopRecording();
        sendEsc();
        fLink.Close();
        fHost.DeviceEvent(TDeviceEvent::DataDropped);
        clearFlags();
        SaveComLog();
        break;
    case TConnectionEnd::Instrument:
        stopRecording();
        clearFlags();
        SaveComLog();
        fLink.Close();
        break;
    case TConnectionEnd::Error: {
        const QString message = Message.isEmpty() ? SerialErrorMessage(Error) : Message;
        stopRecording();
        clearFlags();
        if (open) {
            sendEsc();
            fComLog.AddMessage(message);
            SaveComLog();
            fLink.Close();
        }
        Tell(message, mtError);
        break;
    }
    case TConnectionEnd::Removed:
        // Closed first: the port is gone, and a second notice of the removal that arrives
        // while the recording stops finds the connection ended. The flags say so before a
        // stopping recording lets events run, in which a click on Connect must find the
        // connection ended.
        fLink.Close();
        clearFlags();
        stopRecording();
        SaveComLog();
        fHost.HideProgress();
        Tell(QStringLiteral("Device Removed. Closing Connection!"), mtInformation);
        break;
    case TConnectionEnd::Exit:
        sendEsc();
        fLink.Close();
        SaveComLog();
        break;
    case TConnectionEnd::None:
        break;
    }
    fHost.DeviceEvent(TDeviceEvent::Ended);
}

TSerialError TDeviceOps::ReadSettings() {
    const int ends = fEndCount;
    BeginExchange(QStringLiteral("Reading device settings"), QString());
    if (Abandoned(ends)) return seNoCom;
    QString reply;
    TSerialError err = fLink.SendCommand(QStringLiteral("GDI\r"), reply, DefaultTimeout);
    WriteComLog();
    const TDateTime clockRead = err == seNone ? DateTimeFromQt(fPcClock()) : 0;
    EndExchange();
    if (Abandoned(ends)) return seNoCom;
    // Decoded apart: a reply that fails half-way changes nothing of the held record.
    auto read = std::make_unique<TTarvo>();
    read->AssignDevice(fTarvo);
    QString message; // the decoder's own text for its failure
    if (err == seNone) {
        err = read->DecodeParamStr(reply);
        message = DecodeParamMessage(err);
    }
    if (err != seNone) {
        RaiseComError(err, message);
        return err;
    }
    fTarvo.AssignDevice(*read);
    fClockReadAt = clockRead;
    StartReceiver();
    return seNone;
}

TSerialError TDeviceOps::TransferSettings(const QString& Command, const TTarvo* Settings) {
    const int ends = fEndCount;
    BeginExchange(QString(), QStringLiteral("Transfering settings"));
    if (Abandoned(ends)) return seNoCom;
    QString reply;
    TSerialError err = fLink.SendCommand(Command, reply, DefaultTimeout);
    WriteComLog();
    if (err != seNone) {
        RaiseComError(err);
        return err;
    }
    // The instrument holds the settings from its acknowledgement on, and the record follows
    // it then, not before.
    const bool accepted = reply == QLatin1String("ACKSDP");
    if (accepted) {
        if (Settings) fTarvo.AssignSettings(*Settings);
        // A clock sent with the settings runs from here, not from when the user closes the box.
        fTransferAckAt = DateTimeFromQt(fPcClock());
    }
    EndExchange();
    if (Abandoned(ends)) return seNoCom;
    if (!accepted) {
        RaiseComError(seSetParams);
        return seSetParams;
    }
    MessageDlg(QStringLiteral("Device Parameters sucessfully transfered"), mtInformation, mbOKOnly);
    StartReceiver();
    return seNone;
}

void TDeviceOps::ClockWasSet(TDateTime Moment) {
    fTarvo.SetDateTime(Moment);
    fClockReadAt = fTransferAckAt != 0 ? fTransferAckAt : DateTimeFromQt(fPcClock());
}

TDownloadResult TDeviceOps::ReadLoggerMemory() {
    // The instrument record has 16 slots; files beyond them stay in the instrument.
    const int reported = fTarvo.MemoryFileCount();
    const int count = std::min(reported, MaxLogfiles);
    TDownloadResult result;
    result.Requested = count;
    const int ends = fEndCount;
    BeginExchange(QStringLiteral("Reading logger memory"),
                  QStringLiteral("File 1 of %1 / Block 1").arg(count));
    if (Abandoned(ends)) {
        result.Error = seNoCom; // nothing was read, and the removal told the user
        return result;
    }
    TDownloadProgress progress(fTarvo.ValueCount());
    fHost.ShowDownloadProgress(progress);

    // Each logfile is read into a staging logfile; the slots change only at the end, so that
    // no failure or cancel can leave old and new blocks side by side.
    std::vector<std::unique_ptr<TLogfile>> staged;
    auto stop = [&](TSerialError Error) {
        result.Error = Error;
        if (Error == seNone) { // cancelled: the connection stays
            KeepLogfiles(staged, result);
            fHost.HideProgress();
            fHost.ChangeState(result.Complete > 0 ? asLogData : 0, asBusy);
            if (result.Complete > 0) fHost.DeviceEvent(TDeviceEvent::LogfilesLoaded);
            fLink.ClearBuffers();
            StartReceiver();
        } else {
            KeepLogfiles(staged, result);
            if (result.Complete > 0) {
                fHost.ChangeState(asLogData);
                fHost.DeviceEvent(TDeviceEvent::LogfilesLoaded);
            }
            // A removal seen between blocks has ended the connection and told the user.
            if (!LinkLost()) RaiseComError(Error);
            fHost.ChangeState(0);
        }
        TellKept(result);
        return result;
    };

    std::int64_t valuesBefore = 0; // in the logfiles read completely
    for (int f = 0; f < count; ++f) {
        int blocks = 0;
        std::int32_t address = 0;
        bool eof = false;
        // A new logfile starts from the slot's header, as the slot itself would, without
        // any of its samples.
        auto file = std::make_unique<TLogfile>(&fTarvo);
        file->Assign(*fTarvo.GetFile(f));
        file->Clear();
        QString command = QStringLiteral("GLF%1\r").arg(f);
        do {
            // Each block is one exchange, so stopping here leaves no reply on its way.
            if (fHost.CancelRequested()) {
                result.Cancelled = true;
                return stop(seNone);
            }
            QString reply;
            TSerialError err = fLink.SendCommand(command, reply, DefaultTimeout);
            WriteComLog();
            if (err == seNone) err = fTarvo.DecodeMemData(reply, *file, address, eof);
            if (err != seNone) return stop(err);
            ++blocks;
            fHost.SetProgressAction(
                QStringLiteral("File %1 of %2 / Block %3").arg(f + 1).arg(count).arg(blocks));
            progress.BlockRead(valuesBefore + address, eof);
            fHost.ShowDownloadProgress(progress);
            if (LinkLost()) {
                if (eof) staged.push_back(std::move(file));
                return stop(seNoCom);
            }
            command = QStringLiteral("GNP\r");
        } while (!eof);
        valuesBefore += file->Count();
        staged.push_back(std::move(file));
    }

    // Judged before the logfiles go to the host's record.
    const QStringList lost = LostValueTexts(staged);
    KeepLogfiles(staged, result);
    fHost.HideProgress();
    fHost.ChangeState(asLogData, asBusy);
    fHost.DeviceEvent(TDeviceEvent::LogfilesLoaded);
    fLink.ClearBuffers();
    StartReceiver();
    if (reported > count)
        MessageDlg(QStringLiteral("Device memory contains %1 logfiles. Only the first %2 "
                                  "logfiles were read out, the others remain in device memory.")
                       .arg(reported)
                       .arg(count),
                   mtInformation, mbOKOnly);
    // A block lost, or a late reply taken for the next block, shows only in the sum and in a
    // pressure-and-temperature logfile of odd length.
    else if (result.Values != fTarvo.ValueCount() || !lost.isEmpty()) {
        QStringList text;
        if (result.Values != fTarvo.ValueCount())
            text << QStringLiteral("The instrument reports %1 values in its memory, but %2 "
                                   "values were read. The download may be incomplete or "
                                   "shifted; the logfiles read are kept.")
                        .arg(fTarvo.ValueCount())
                        .arg(result.Values);
        else
            text << QStringLiteral("The download may be incomplete or shifted; the logfiles "
                                   "read are kept.");
        MessageDlg((text + lost).join(u'\n'), mtWarning, mbOKOnly);
    }
    return result;
}

bool LostValue(const TLogfile& Logfile) {
    return Logfile.Measurands() == 2 && Logfile.Count() % 2 != 0;
}

QList<int> LogfilesWithLostValue(const TTarvo& Tarvo) {
    QList<int> result;
    for (int i = 0; i < std::min<int>(Tarvo.LoadedFileCount(), MaxLogfiles); ++i)
        if (LostValue(*Tarvo.GetFile(i))) result << i;
    return result;
}

void PutStagedLogfiles(TTarvo& Record, std::vector<std::unique_ptr<TLogfile>>& Staged) {
    for (std::size_t i = 0; i < Staged.size(); ++i) {
        TLogfile& slot = *Record.GetFile(int(i));
        slot.AssignMove(*Staged[i]);
        slot.SetChanged(true);
    }
    Record.SetLoadedFileCount(std::uint8_t(Staged.size()));
    Record.SetChanged(true);
    Staged.clear();
}

void TDeviceOps::KeepLogfiles(std::vector<std::unique_ptr<TLogfile>>& Staged,
                              TDownloadResult& Result) {
    Result.Complete = int(Staged.size());
    Result.Values = 0;
    // A download that ends without a complete logfile replaces nothing.
    if (Staged.empty() && !Result.Ok()) return;
    for (const auto& f : Staged)
        Result.Values += f->Count();
    fHost.KeepLogfiles(fTarvo, Staged);
    Staged.clear();
}

void TDeviceOps::TellKept(const TDownloadResult& Result) {
    QString text = Result.Complete > 0
                       ? QStringLiteral("%1 of %2 logfiles were read completely and are kept.")
                             .arg(Result.Complete)
                             .arg(Result.Requested)
                       : QStringLiteral("None of the %1 logfiles was read completely; nothing was "
                                        "replaced.")
                             .arg(Result.Requested);
    if (Result.Cancelled) text.prepend(QStringLiteral("Download cancelled. "));
    MessageDlg(text, mtInformation, mbOKOnly);
}

TSerialError TDeviceOps::ClearLoggerMemory() {
    if (fTarvo.OldFirmware()) {
        // Old firmware does not acknowledge; its answer reaches the idle receiver.
        WriteCommand(QStringLiteral("DLM\r"));
        return seNone;
    }
    const int ends = fEndCount;
    // The title says what runs; the action line is the one the instrument's software shows.
    BeginExchange(QStringLiteral("Clearing logger memory"), QStringLiteral("Transfering settings"));
    if (Abandoned(ends)) return seNoCom;
    QString reply;
    const TSerialError err = fLink.SendCommand(QStringLiteral("DLM\r"), reply, MemoryClearTimeout);
    WriteComLog();
    if (err != seNone) {
        RaiseComError(err);
        return err;
    }
    const bool cleared = reply == QLatin1String("ACKDLM");
    if (cleared) {
        // The memory is empty now: nothing is left to read out.
        fTarvo.SetValueCount(0);
        fTarvo.SetMemoryFileCount(0);
    }
    EndExchange();
    if (Abandoned(ends)) return seNoCom;
    if (cleared) {
        fHost.DeviceEvent(TDeviceEvent::MemoryCountsChanged);
        fHost.ChangeState(0); // the logger commands follow the counts
        if (Abandoned(ends)) return seNoCom;
        // Firmware 0.x has always been silent about a success.
        if (fTarvo.MainVersion() > 0)
            MessageDlg(QStringLiteral("Device Logger Memory Cleared"), mtInformation, mbOKOnly);
    } else {
        // Whatever the firmware, a refusal is no success: the memory still holds its data.
        MessageDlg(QStringLiteral("Deleting Device Logger Memory failed"), mtError, mbOKOnly);
    }
    StartReceiver();
    return cleared ? seNone : seBadCommand;
}
