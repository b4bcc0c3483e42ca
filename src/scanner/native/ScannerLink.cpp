#include "ScannerLink.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <thread>

using namespace Csp2Wire;
using namespace std::chrono;

TLinkTiming TLinkTiming::FromText(const char* text)
{
    TLinkTiming timing;
    if (text == nullptr)
        return timing;
    std::string_view rest = text;
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        std::size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view name = item.substr(0, equals), value = item.substr(equals + 1);
        int number = 0;
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (ec != std::errc() || ptr != value.data() + value.size() || number < 0 ||
            number > 600000)
            continue;
        if (name == "reply")
            timing.ReplyMs = number;
        else if (name == "gap")
            timing.GapMs = number;
        else if (name == "interrogate")
            timing.InterrogateMs = number;
        else if (name == "retry")
            timing.RetryMs = number;
        else if (name == "tries" && number >= 1 && number <= 20)
            timing.Tries = number;
        else if (name == "wake")
            timing.WakeMs = number;
    }
    return timing;
}

int32_t TScannerLink::Open(const std::string& node, int port, const TLinkTiming& timing,
                           const std::string& traceFile)
{
    Close();
    FTiming = timing;
    FTrace.Open(traceFile);
    FTrace.Line('#', "COM" + std::to_string(port) + " öffnen: " + node);
    FOpenError.clear();
    if (node.empty()) {
        FOpenError = "kein Gerät für diese Portnummer";
        FTrace.Line('#', FOpenError);
        return LinkBadParameter;
    }
    TSerialPort::TOpenResult result = FPort.Open(node);
    if (result != TSerialPort::TOpenResult::Ok) {
        FOpenError = FPort.ErrorText();
        FTrace.Line('#', "nicht geöffnet: " + FOpenError);
        FTrace.Close();
    }
    switch (result) {
    case TSerialPort::TOpenResult::Ok:
        return LinkOk;
    case TSerialPort::TOpenResult::NotFound:
        return LinkFileNotFound;
    case TSerialPort::TOpenResult::AccessDenied:
        return LinkAccessDenied;
    case TSerialPort::TOpenResult::Busy:
        return LinkSetupError;
    default:
        return LinkCommunicationError;
    }
}

void TScannerLink::Close()
{
    if (FPort.IsOpen())
        FTrace.Line('#', "schließen");
    FPort.Close();
    FTrace.Close();
    FInterrogated = false;
    FInterrogation = TInterrogation();
    FPackets.clear();
}

TScannerLink::TWait TScannerLink::Exchange(const std::vector<uint8_t>& request,
                                           std::size_t fixedLength, int startMs)
{
    FTrace.Bytes('>', request);
    if (!FPort.Write(request, steady_clock::now() + milliseconds(FTiming.ReplyMs))) {
        FTrace.Line('#', "Senden fehlgeschlagen");
        return FLastFailure = TWait::HungUp;
    }
    std::vector<uint8_t> buffer;
    auto deadline = steady_clock::now() + milliseconds(startMs);
    bool draining = false; // a bad reply: read on until the line is quiet
    for (;;) {
        const std::size_t before = buffer.size();
        TSerialPort::TReadResult read = FPort.ReadSome(buffer, MaxReplyLength + 1, deadline);
        if (buffer.size() > before)
            FTrace.Bytes('<', std::span(buffer).subspan(before));
        if (read == TSerialPort::TReadResult::HungUp) {
            FTrace.Line('#', "Gerät getrennt");
            return FLastFailure = TWait::HungUp;
        }
        if (read == TSerialPort::TReadResult::Timeout) {
            if (draining)
                return FLastFailure = TWait::Bad;
            FSilent = buffer.empty();
            FTrace.Line('#', buffer.empty() ? "keine Antwort"
                                            : "Antwort unvollständig (" +
                                                  std::to_string(buffer.size()) + " Bytes)");
            FBadCrc = false;
            return FLastFailure = TWait::Timeout;
        }
        deadline = steady_clock::now() + milliseconds(FTiming.GapMs);
        if (draining) {
            if (buffer.size() > MaxReplyLength)
                buffer.clear(); // keep no more than one reply's worth
            continue;
        }
        TReplyState state = CheckReply(buffer, fixedLength, &FReply);
        if (state != TReplyState::Complete && state != TReplyState::ExtraBytes &&
            fixedLength != InterrogateFixedLength) {
            // A late answer to a repeated interrogate ahead of this reply.
            TReply stale;
            TReplyState old = CheckReply(buffer, InterrogateFixedLength, &stale);
            if (old == TReplyState::Complete || old == TReplyState::ExtraBytes) {
                FTrace.Line('#', "verspätete Antwort auf eine frühere Abfrage übergangen");
                buffer.erase(buffer.begin(),
                             buffer.begin() + static_cast<std::ptrdiff_t>(stale.Length));
                state = CheckReply(buffer, fixedLength, &FReply);
            }
        }
        switch (state) {
        case TReplyState::Incomplete:
            continue;
        case TReplyState::ExtraBytes:
            FTrace.Line('#', "Bytes nach dem Ende der Antwort übergangen");
            [[fallthrough]];
        case TReplyState::Complete:
            return TWait::Reply;
        case TReplyState::StatusOnly:
            FStatus = buffer[0];
            FTrace.Line('#', "Status " + std::to_string(FStatus));
            return FLastFailure = TWait::Status;
        case TReplyState::BadCrc:
            FTrace.Line('#', "CRC falsch");
            FBadCrc = true;
            draining = true;
            continue;
        case TReplyState::Garbage:
        case TReplyState::BadLength:
        case TReplyState::TooLong:
            FTrace.Line('#', state == TReplyState::TooLong ? "Antwort zu lang"
                             : state == TReplyState::BadLength
                                 ? "ungültige Länge in der Antwort"
                                 : "ungültiges Zeichen am Anfang der Antwort");
            FBadCrc = false;
            draining = true;
            continue;
        }
    }
}

int32_t TScannerLink::FailureCode(TWait wait) const
{
    switch (wait) {
    case TWait::Status:
        switch (FStatus) {
        case StatusUnsupported:
            return LinkNotSupported;
        case StatusCommandCrc:
            return LinkCrcError;
        case StatusCharacterError:
            return LinkCharacterError;
        default:
            return LinkGeneralError;
        }
    case TWait::Bad:
        return FBadCrc ? LinkCrcError : LinkGeneralError;
    default:
        return LinkCommunicationError;
    }
}

int32_t TScannerLink::Interrogate()
{
    if (!FPort.IsOpen())
        return LinkCommunicationError;
    FInterrogated = false;
    FPort.DropInput();
    const std::vector<uint8_t> request = Request(CmdInterrogate);
    auto end = steady_clock::now() + milliseconds(FTiming.InterrogateMs);
    bool waited = false;
    FLastFailure = TWait::Timeout;
    while (steady_clock::now() < end) {
        auto slotEnd = steady_clock::now() + milliseconds(std::max(FTiming.RetryMs, 1));
        auto left = duration_cast<milliseconds>(std::min(slotEnd, end) - steady_clock::now());
        TWait wait = Exchange(request, InterrogateFixedLength,
                              static_cast<int>(std::max<long long>(left.count(), 1)));
        if (wait == TWait::HungUp)
            return LinkCommunicationError;
        if (wait == TWait::Reply) {
            std::optional<TInterrogation> answer = ParseInterrogation(FReply);
            if (answer && answer->SystemStatus == SystemWaking && !waited) {
                // The device is switching into its compatible mode.
                FTrace.Line('#', "Systemstatus 5: warten und erneut abfragen");
                std::this_thread::sleep_for(milliseconds(FTiming.WakeMs));
                waited = true;
                FPort.DropInput();
                end = steady_clock::now() + milliseconds(FTiming.InterrogateMs);
                continue;
            }
            if (answer && answer->SystemStatus != SystemWaking) {
                FInterrogation = *answer;
                FInterrogated = true;
                return LinkOk;
            }
            FLastFailure = TWait::Bad;
            FBadCrc = false;
        }
        std::this_thread::sleep_until(std::min(slotEnd, end));
    }
    return FailureCode(FLastFailure);
}

template <class F>
int32_t TScannerLink::WithTries(const std::vector<uint8_t>& request, std::size_t fixedLength,
                                F&& accept)
{
    if (!FPort.IsOpen())
        return LinkCommunicationError;
    FLastFailure = TWait::Timeout;
    for (int attempt = 0; attempt < FTiming.Tries; ++attempt) {
        if (attempt > 0)
            FTrace.Line('#', "Wiederholung " + std::to_string(attempt + 1) + " von " +
                                 std::to_string(FTiming.Tries));
        FPort.DropInput();
        TWait wait = Exchange(request, fixedLength, FTiming.ReplyMs);
        if (wait == TWait::HungUp)
            return LinkCommunicationError;
        if (wait == TWait::Status && FStatus == StatusUnsupported)
            return LinkNotSupported;
        // A device that stays silent for a whole deadline is not asked again:
        // retries are for replies spoilt on the way, and each would hold the
        // caller for another deadline.
        if (wait == TWait::Timeout && FSilent)
            return LinkCommunicationError;
        if (wait != TWait::Reply)
            continue;
        if (std::optional<int32_t> result = accept())
            return *result;
        FLastFailure = TWait::Bad;
        FBadCrc = false;
    }
    return FailureCode(FLastFailure);
}

bool TScannerLink::RecordsHaveTimeStamps()
{
    // Records carry time stamps unless the device says the clock is not
    // stored; a device that does not answer keeps the default.
    FPort.DropInput();
    if (Exchange(Request(CmdGetParam, {{ParamStoreRtc}}), 0, FTiming.ReplyMs) != TWait::Reply)
        return true;
    std::optional<uint8_t> value = ParseParameter(FReply, ParamStoreRtc);
    if (value && *value == 0) {
        FTrace.Line('#', "Barcodes ohne Zeitstempel");
        return false;
    }
    return true;
}

int32_t TScannerLink::ReadData()
{
    FPackets.clear();
    if (!FPort.IsOpen())
        return LinkCommunicationError;
    const bool stamps = RecordsHaveTimeStamps();
    return WithTries(Request(CmdGetData), DataFixedLength, [&]() -> std::optional<int32_t> {
        std::vector<std::vector<uint8_t>> packets;
        if (ParseRecords(FReply, stamps, packets) != TRecordsError::None) {
            FTrace.Line('#', "Barcode mit ungültiger Länge: nichts übernommen");
            return LinkGeneralError;
        }
        FPackets = std::move(packets);
        FTrace.Line('#', std::to_string(FPackets.size()) + " Barcodes");
        return static_cast<int32_t>(FPackets.size());
    });
}

int32_t TScannerLink::ClearData()
{
    return WithTries(Request(CmdClear), 0, [&]() -> std::optional<int32_t> {
        if (!FReply.Strings.empty())
            return LinkGeneralError;
        return LinkOk;
    });
}

int32_t TScannerLink::SetTime(const std::array<uint8_t, 6>& clock)
{
    std::vector<uint8_t> bytes(clock.begin(), clock.end());
    return WithTries(Request(CmdSetTime, {bytes}), 0, [&]() -> std::optional<int32_t> {
        std::optional<std::array<uint8_t, 6>> echo = ParseClock(FReply);
        if (!echo)
            return LinkGeneralError;
        for (uint8_t b : *echo)
            if (b == 0xFF) {
                FTrace.Line('#', "Uhrzeit abgelehnt");
                return LinkBadParameter;
            }
        return *echo == clock ? LinkOk : LinkGeneralError;
    });
}

int32_t TScannerLink::GetTime(std::array<uint8_t, 6>& clock)
{
    return WithTries(Request(CmdGetTime), 0, [&]() -> std::optional<int32_t> {
        std::optional<std::array<uint8_t, 6>> value = ParseClock(FReply);
        if (!value)
            return LinkGeneralError;
        clock = *value;
        return LinkOk;
    });
}
