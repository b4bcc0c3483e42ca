/*
 * Drives one scanner over its serial port. Open sets up the port and the trace. Every command then
 * runs through Exchange, which writes a request frame and reads bytes until CheckReply classifies
 * them. Interrogate repeats exchanges in short slots within one overall window, while WithTries
 * repeats whole exchanges a set number of times and hands each whole reply to a per-command accept
 * callback. FailureCode turns the last failed exchange into a result code, and the interrogation
 * and packets stay cached until the next attempt or Close.
 */
#include "ScannerLink.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <thread>

using namespace Csp2Wire;
using namespace std::chrono;

// Starts from the defaults and parses name=value items split at commas, so a missing, unknown or
// invalid item keeps its default. For example, "reply=300,gap=x,tries=0" gives ReplyMs 300, GapMs
// 100 (x is no number) and Tries 3 (0 is outside 1 to 20).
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
        // The number must fill the whole value, so "300ms" stops at 'm' and is dropped; every name
        // accepts only 0 to 600000.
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
        else if (name == "exchange" && number >= 1)
            timing.ExchangeMs = number;
    }
    return timing;
}

// Closes first, so reopening drops the last interrogation and packets. The trace is opened before
// the port so that a failed open is logged, and it is closed again on failure. An empty node gives
// LinkBadParameter without touching the port, and a busy node maps to LinkSetupError.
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

// Also resets the cached interrogation and packets, so Interrogated and Packets only ever describe
// the current opening.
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

TScannerLink::TExchange TScannerLink::Exchange(const std::vector<uint8_t>& request,
                                               std::size_t fixedLength, int startMs,
                                               steady_clock::time_point end)
{
    TExchange result;
    FTrace.Bytes('>', request);
    const auto start = steady_clock::now();
    // However steadily bytes come, the exchange ends at its own deadline:
    // each byte only restarts the gap deadline, never this one. The
    // caller's end (an interrogate's) may cut it shorter.
    const auto ownEnd = start + milliseconds(FTiming.ExchangeMs);
    const auto exchangeEnd = std::min(end, ownEnd);
    if (!FPort.Write(request, std::min(exchangeEnd, start + milliseconds(FTiming.ReplyMs)))) {
        FTrace.Line('#', "Senden fehlgeschlagen");
        result.Wait = TWait::HungUp;
        return result;
    }
    std::vector<uint8_t> buffer;
    auto deadline = std::min(exchangeEnd, steady_clock::now() + milliseconds(startMs));
    auto lastByte = steady_clock::now();
    bool draining = false; // a bad reply: read on until the line is quiet
    std::size_t received = 0;
    for (;;) {
        const std::size_t before = buffer.size();
        // ReadSome keeps taking bytes even once the buffer holds MaxReplyLength + 1, so reading
        // never stalls on a full buffer; the length checks below end a reply that keeps growing.
        TSerialPort::TReadResult read = FPort.ReadSome(buffer, MaxReplyLength + 1, deadline);
        const auto now = steady_clock::now();
        if (buffer.size() > before) {
            FTrace.Bytes('<', std::span(buffer).subspan(before));
            received += buffer.size() - before;
            lastByte = now;
        }
        if (read == TSerialPort::TReadResult::HungUp) {
            FTrace.Line('#', "Gerät getrennt");
            result.Wait = TWait::HungUp;
            return result;
        }
        // Still sending at the exchange's own deadline, or more than any
        // reply can hold even while draining a bad one: the device sends
        // without end. Nothing of it is taken.
        if ((now >= ownEnd && received > 0 && now - lastByte < milliseconds(FTiming.GapMs)) ||
            received > 2 * MaxReplyLength) {
            FTrace.Line('#', "sendet ohne Ende (" + std::to_string(received) + " Bytes)");
            result.Wait = TWait::Endless;
            return result;
        }
        if (read == TSerialPort::TReadResult::Timeout) {
            if (draining)
                return result; // Bad, as set when draining began
            // Silent tells a mute device from a cut-off reply; WithTries asks again only after the
            // latter.
            result.Silent = buffer.empty();
            FTrace.Line('#', buffer.empty() ? "keine Antwort"
                                            : "Antwort unvollständig (" +
                                                  std::to_string(buffer.size()) + " Bytes)");
            result.Wait = TWait::Timeout;
            return result;
        }
        // Each chunk of data moves the deadline to one gap from now, never past exchangeEnd. With
        // the default 100 ms gap, a reply ends as incomplete once its bytes pause for about 100
        // ms.
        deadline = std::min(exchangeEnd, steady_clock::now() + milliseconds(FTiming.GapMs));
        if (draining) {
            // While draining, the buffer is only emptied, never parsed; received keeps the total,
            // so the 2 * MaxReplyLength check still stops a device that never goes quiet.
            if (buffer.size() > MaxReplyLength)
                buffer.clear(); // keep no more than one reply's worth
            continue;
        }
        TReplyState state = CheckReply(buffer, fixedLength, &result.Reply);
        // Only for commands other than interrogate: when the buffer is no whole reply to this
        // command but begins with a whole interrogate reply, that reply's Length bytes are cut off
        // and the rest is parsed again.
        if (state != TReplyState::Complete && state != TReplyState::ExtraBytes &&
            fixedLength != InterrogateFixedLength) {
            // A late answer to a repeated interrogate ahead of this reply.
            TReply stale;
            TReplyState old = CheckReply(buffer, InterrogateFixedLength, &stale);
            if (old == TReplyState::Complete || old == TReplyState::ExtraBytes) {
                FTrace.Line('#', "verspätete Antwort auf eine frühere Abfrage übergangen");
                buffer.erase(buffer.begin(),
                             buffer.begin() + static_cast<std::ptrdiff_t>(stale.Length));
                state = CheckReply(buffer, fixedLength, &result.Reply);
            }
        }
        switch (state) {
        case TReplyState::Incomplete:
            continue;
        case TReplyState::ExtraBytes:
            FTrace.Line('#', "Bytes nach dem Ende der Antwort übergangen");
            [[fallthrough]];
        case TReplyState::Complete:
            result.Wait = TWait::Reply;
            return result;
        case TReplyState::StatusOnly:
            result.Status = buffer[0];
            FTrace.Line('#', "Status " + std::to_string(result.Status));
            result.Wait = TWait::Status;
            return result;
        case TReplyState::TooLong:
            // Longer than any reply: what follows is not worth waiting for.
            FTrace.Line('#', "Antwort zu lang: sendet ohne Ende");
            result.Wait = TWait::Endless;
            return result;
        // A bad reply is not returned at once: the rest of it is read and dropped until the line
        // is quiet for one gap, so it cannot start the next attempt's reply. The Timeout branch
        // then returns it as Bad.
        case TReplyState::BadCrc:
            FTrace.Line('#', "CRC falsch");
            result.Wait = TWait::Bad;
            result.BadCrc = true;
            draining = true;
            continue;
        case TReplyState::Garbage:
        case TReplyState::BadLength:
            FTrace.Line('#', state == TReplyState::BadLength
                                 ? "ungültige Länge in der Antwort"
                                 : "ungültiges Zeichen am Anfang der Antwort");
            result.Wait = TWait::Bad;
            draining = true;
            continue;
        }
    }
}

// Status bytes other than unsupported, CRC and character error give LinkGeneralError, and a bad
// reply gives the CRC code only when its CRC failed. Timeout, HungUp and a default TExchange give
// LinkCommunicationError.
int32_t TScannerLink::FailureCode(const TExchange& exchange)
{
    switch (exchange.Wait) {
    case TWait::Status:
        switch (exchange.Status) {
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
        return exchange.BadCrc ? LinkCrcError : LinkGeneralError;
    case TWait::Endless:
        return LinkEndlessReply;
    default:
        return LinkCommunicationError;
    }
}

// Interrogated is cleared first, so it stays false on any failure. Each try gets a slot of RetryMs
// (at least 1 ms) and sleeps out the rest of it, all within InterrogateMs; with the defaults of
// 2000 and 200, a silent device is asked about ten times.
int32_t TScannerLink::Interrogate()
{
    if (!FPort.IsOpen())
        return LinkCommunicationError;
    FInterrogated = false;
    FPort.DropInput();
    const std::vector<uint8_t> request = Request(CmdInterrogate);
    auto end = steady_clock::now() + milliseconds(FTiming.InterrogateMs);
    bool waited = false;
    TExchange last;
    while (steady_clock::now() < end) {
        auto slotEnd = steady_clock::now() + milliseconds(std::max(FTiming.RetryMs, 1));
        auto left = duration_cast<milliseconds>(std::min(slotEnd, end) - steady_clock::now());
        // startMs is what is left of the slot, at least 1 ms; end stops an exchange at the
        // window's end even while bytes still come.
        TExchange exchange = Exchange(request, InterrogateFixedLength,
                                      static_cast<int>(std::max<long long>(left.count(), 1)), end);
        if (exchange.Wait == TWait::HungUp)
            return LinkCommunicationError;
        if (exchange.Wait == TWait::Endless)
            return LinkEndlessReply;
        if (exchange.Wait == TWait::Reply) {
            std::optional<TInterrogation> answer = ParseInterrogation(exchange.Reply);
            // Status 5 is waited out only once: the sleep lasts WakeMs, input is dropped, and the
            // whole InterrogateMs window starts again. A second status 5 falls to the Bad case
            // below.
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
            // An unparsable reply or a second status 5 is recorded as Bad with BadCrc false, so
            // failing with it gives LinkGeneralError.
            exchange.Wait = TWait::Bad;
        }
        last = exchange;
        std::this_thread::sleep_until(std::min(slotEnd, end));
    }
    // With InterrogateMs 0 no try runs, last stays a default TExchange and the result is
    // LinkCommunicationError.
    return FailureCode(last);
}

// Each try drops pending input and gets ReplyMs for the first byte and no outer end, so only
// ExchangeMs bounds it. Status bytes other than unsupported, bad replies and cut-off replies are
// retried. The accept callbacks in this file always answer a code, so any whole reply ends the
// tries, success or not.
template <class F>
int32_t TScannerLink::WithTries(const std::vector<uint8_t>& request, std::size_t fixedLength,
                                F&& accept)
{
    if (!FPort.IsOpen())
        return LinkCommunicationError;
    TExchange last;
    for (int attempt = 0; attempt < FTiming.Tries; ++attempt) {
        if (attempt > 0)
            FTrace.Line('#', "Wiederholung " + std::to_string(attempt + 1) + " von " +
                                 std::to_string(FTiming.Tries));
        FPort.DropInput();
        TExchange exchange = Exchange(request, fixedLength, FTiming.ReplyMs);
        if (exchange.Wait == TWait::HungUp)
            return LinkCommunicationError;
        if (exchange.Wait == TWait::Status && exchange.Status == StatusUnsupported)
            return LinkNotSupported;
        // A device that stays silent for a whole deadline, or sends without
        // end, is not asked again: retries are for replies spoilt on the
        // way, and each would hold the caller for another deadline.
        if (exchange.Wait == TWait::Timeout && exchange.Silent)
            return LinkCommunicationError;
        if (exchange.Wait == TWait::Endless)
            return LinkEndlessReply;
        if (exchange.Wait == TWait::Reply) {
            if (std::optional<int32_t> result = accept(exchange.Reply))
                return *result;
            exchange.Wait = TWait::Bad;
            exchange.BadCrc = false;
        }
        last = exchange;
    }
    return FailureCode(last);
}

bool TScannerLink::RecordsHaveTimeStamps()
{
    // Records carry time stamps unless the device says the clock is not
    // stored; a device that does not answer keeps the default.
    FPort.DropInput();
    // A single exchange with no retries, with no fixed fields, asking for the time-stamp
    // parameter; any failure keeps time stamps on.
    TExchange exchange = Exchange(Request(CmdGetParam, {{ParamStoreRtc}}), 0, FTiming.ReplyMs);
    if (exchange.Wait != TWait::Reply)
        return true;
    std::optional<uint8_t> value = ParseParameter(exchange.Reply, ParamStoreRtc);
    if (value && *value == 0) {
        FTrace.Line('#', "Barcodes ohne Zeitstempel");
        return false;
    }
    return true;
}

// Packets are cleared first, so they stay empty on any failure. The time-stamp query must come
// before get-data because ParseRecords needs the record layout. Success answers the packet count,
// so an empty scanner answers 0, the same value as LinkOk.
int32_t TScannerLink::ReadData()
{
    FPackets.clear();
    if (!FPort.IsOpen())
        return LinkCommunicationError;
    const bool stamps = RecordsHaveTimeStamps();
    return WithTries(Request(CmdGetData), DataFixedLength,
                     [&](const TReply& reply) -> std::optional<int32_t> {
                         std::vector<std::vector<uint8_t>> packets;
                         // One bad record rejects the whole read without another try, leaving
                         // FPackets empty.
                         if (ParseRecords(reply, stamps, packets) != TRecordsError::None) {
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
    // A clear reply must carry no strings; one with strings gives LinkGeneralError without another
    // try.
    return WithTries(Request(CmdClear), 0, [&](const TReply& reply) -> std::optional<int32_t> {
        if (!reply.Strings.empty())
            return LinkGeneralError;
        return LinkOk;
    });
}

// The device echoes the clock it took. An echo with any 0xFF byte means the time was refused
// (LinkBadParameter), and an echo that differs from clock gives LinkGeneralError.
int32_t TScannerLink::SetTime(const std::array<uint8_t, 6>& clock)
{
    std::vector<uint8_t> bytes(clock.begin(), clock.end());
    return WithTries(Request(CmdSetTime, {bytes}), 0,
                     [&](const TReply& reply) -> std::optional<int32_t> {
                         std::optional<std::array<uint8_t, 6>> echo = ParseClock(reply);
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
    // clock is written only when a reply with a six-byte clock arrives; otherwise it keeps its
    // value.
    return WithTries(Request(CmdGetTime), 0, [&](const TReply& reply) -> std::optional<int32_t> {
        std::optional<std::array<uint8_t, 6>> value = ParseClock(reply);
        if (!value)
            return LinkGeneralError;
        clock = *value;
        return LinkOk;
    });
}
