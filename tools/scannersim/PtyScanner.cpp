/*
 * Simulates a serial scanner on a pseudoterminal for a client library to talk to. Start opens the
 * master side, sets the slave raw and runs Serve on its own thread. Serve collects bytes into
 * frames, Handle checks CRC and wake state, Answer builds the reply from records, clock and device
 * data, and Reply applies the configured faults while writing it. Setters and readers on the
 * caller's side share this state with the serve thread under FMutex, and FStop ends every wait so
 * Stop can join the thread.
 */
#include "PtyScanner.h"

#include "Csp2Protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

using namespace Csp2Wire;

namespace ScanSim {

// Packs a time stamp into 32 bits, from the top: second 6 bits, minute 6, hour 5, day 5, month 4,
// year since 2000 6, sent high byte first. 2024-03-05 00:00:00 gives 24 | 3<<6 | 5<<10 = 0x14D8,
// bytes 00 00 14 D8; each part is masked, so years outside 2000 to 2063 wrap.
std::array<uint8_t, 4> StampBytes(int year, int month, int day, int hour, int minute, int second)
{
    const uint32_t v =
        static_cast<uint32_t>(second & 63) << 26 | static_cast<uint32_t>(minute & 63) << 20 |
        static_cast<uint32_t>(hour & 31) << 15 | static_cast<uint32_t>(day & 31) << 10 |
        static_cast<uint32_t>(month & 15) << 6 | static_cast<uint32_t>((year - 2000) & 63);
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

TPtyScanner::TPtyScanner() = default;

TPtyScanner::~TPtyScanner()
{
    // Stop is repeatable: after the first call the thread is no longer joinable and FMaster is -1.
    Stop();
}

void TPtyScanner::Start()
{
    // FNode, the slave's path, is what a client opens; Start throws when no pseudoterminal can be
    // had.
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0)
        throw std::runtime_error("kein Pseudoterminal verfügbar");
    char name[128] = {};
    if (ptsname_r(FMaster, name, sizeof name) != 0)
        throw std::runtime_error("kein Pseudoterminal verfügbar");
    FNode = name;
    // Raw from the start, so that nothing the library sends before it sets
    // the line up is echoed or translated.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // If the slave cannot be opened here it keeps its default settings and the thread still
    // starts.
    if (slave >= 0) {
        termios tio{};
        tcgetattr(slave, &tio);
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
        ::close(slave);
    }
    FStop = false;
    FThread = std::thread([this] { Serve(); });
}

void TPtyScanner::Stop()
{
    // Serve checks FStop every 20 ms and Pause every 2 ms, so polls and pauses end soon after
    // this.
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    // Closed only after the join, so the serve thread never uses a closed descriptor.
    if (FMaster >= 0)
        ::close(FMaster);
    FMaster = -1;
}

void TPtyScanner::SetDeviceId(const std::array<uint8_t, 8>& id)
{
    std::lock_guard lock(FMutex);
    FDeviceId = id;
}

void TPtyScanner::SetSwVersion(const std::string& eightChars)
{
    std::lock_guard lock(FMutex);
    FSwVersion.fill(' ');
    // Copies at most the array's length and fills the rest with blanks.
    for (std::size_t i = 0; i < FSwVersion.size() && i < eightChars.size(); ++i)
        FSwVersion[i] = eightChars[i];
}

void TPtyScanner::AddRecord(uint8_t codeId, const std::string& data,
                            const std::array<uint8_t, 4>& stamp)
{
    std::lock_guard lock(FMutex);
    // A record is the code id, the data bytes and four stamp bytes, the layout get-data sends
    // back.
    std::vector<uint8_t> record{codeId};
    record.insert(record.end(), data.begin(), data.end());
    record.insert(record.end(), stamp.begin(), stamp.end());
    FRecords.push_back(std::move(record));
}

void TPtyScanner::SetFaults(const TPtyFaults& faults)
{
    std::lock_guard lock(FMutex);
    FFaults = faults;
}

// Returns a copy taken under the lock, so the caller can inspect it while the thread serves.
std::vector<std::vector<uint8_t>> TPtyScanner::Records() const
{
    std::lock_guard lock(FMutex);
    return FRecords;
}

std::array<uint8_t, 6> TPtyScanner::Clock() const
{
    std::lock_guard lock(FMutex);
    return FClock;
}

void TPtyScanner::SetClock(const std::array<uint8_t, 6>& clock)
{
    std::lock_guard lock(FMutex);
    FClock = clock;
}

std::vector<uint8_t> TPtyScanner::Commands() const
{
    std::lock_guard lock(FMutex);
    return FCommands;
}

std::chrono::system_clock::time_point TPtyScanner::LastClear() const
{
    std::lock_guard lock(FMutex);
    return FLastClear;
}

void TPtyScanner::Serve()
{
    std::vector<uint8_t> input;
    while (!FStop) {
        pollfd p{FMaster, POLLIN, 0};
        // The 20 ms timeout keeps FStop checked while nothing arrives.
        int ready = ::poll(&p, 1, 20);
        if (ready <= 0)
            continue;
        uint8_t chunk[1024];
        ssize_t n = (p.revents & POLLIN) ? ::read(FMaster, chunk, sizeof chunk) : -1;
        if (n <= 0) {
            // No slave open (EIO): the session is over until the next open.
            std::lock_guard lock(FMutex);
            // Dropping the buffered bytes and the wake state makes the next client start asleep
            // with a fresh frame.
            FAwake = false;
            input.clear();
            ::usleep(5000);
            continue;
        }
        input.insert(input.end(), chunk, chunk + n);
        // Frames: cmd, STX, counted strings, 0, CRC, CRC.
        for (;;) {
            if (input.size() < 2)
                break;
            // Resynchronises by dropping single bytes until the second byte is STX.
            if (input[1] != Stx) {
                input.erase(input.begin());
                continue;
            }
            std::size_t pos = 2;
            // Walks the counted strings up to the terminating 0: for cmd, STX, 2, 'a', 'b', 0, c1,
            // c2, pos goes from 2 to 5, and pos + 3 = 8 bytes form the frame; fewer bytes wait for
            // the next read.
            while (pos < input.size() && input[pos] != 0)
                pos += 1 + input[pos];
            if (pos + 3 > input.size())
                break;
            std::vector<uint8_t> frame(input.begin(),
                                       input.begin() + static_cast<std::ptrdiff_t>(pos + 3));
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pos + 3));
            Handle(frame);
            // Handle's reply may have closed the master for an unplug fault, which ends serving.
            if (FMaster < 0)
                return;
        }
    }
}

void TPtyScanner::Handle(const std::vector<uint8_t>& frame)
{
    // The CRC covers everything before its own two bytes and is compared high byte first.
    const std::size_t body = frame.size() - 2;
    const uint16_t crc = Crc16(std::span(frame).first(body));
    const uint8_t opcode = frame[0];
    std::unique_lock lock(FMutex);
    if (frame[body] != (crc >> 8) || frame[body + 1] != (crc & 0xFF)) {
        // Asleep, a corrupt frame gets no answer at all; awake, it gets the CRC-error status byte
        // alone.
        if (FAwake) {
            lock.unlock();
            Reply(opcode, {StatusCommandCrc});
        }
        return;
    }
    // Ignored commands are not recorded in FCommands either.
    if (opcode != CmdInterrogate && !FAwake)
        return; // asleep: only a valid interrogate wakes it
    FCommands.push_back(opcode);
    // A device that does not answer or answers an error has not executed
    // the command.
    const bool hit = FFaults.Only == 0 || FFaults.Only == opcode;
    // With no answer or an error status, Answer is skipped, so a clear, for example, leaves the
    // records; Reply then sends nothing or the status byte.
    if (hit && (FFaults.NoAnswer || FFaults.ErrorStatus != 0)) {
        lock.unlock();
        Reply(opcode, {});
        return;
    }
    std::vector<std::vector<uint8_t>> strings;
    // The frame passed Serve's walk, so every counted string lies inside it.
    for (std::size_t at = 2; frame[at] != 0; at += 1 + frame[at])
        strings.emplace_back(frame.begin() + static_cast<std::ptrdiff_t>(at + 1),
                             frame.begin() + static_cast<std::ptrdiff_t>(at + 1 + frame[at]));
    std::vector<uint8_t> reply = Answer(opcode, strings);
    // Reply takes FMutex itself, so the lock is released before it.
    lock.unlock();
    Reply(opcode, std::move(reply));
}

// Called under the lock.
std::vector<uint8_t> TPtyScanner::Answer(uint8_t opcode,
                                         const std::vector<std::vector<uint8_t>>& strings)
{
    auto frame = [](const std::vector<uint8_t>& fixed,
                    const std::vector<std::vector<uint8_t>>& replyStrings) {
        // Framed replies are ACK, STX, the fixed bytes, the counted strings, a 0 and the CRC high
        // byte first.
        std::vector<uint8_t> bytes{Ack, Stx};
        bytes.insert(bytes.end(), fixed.begin(), fixed.end());
        for (const auto& s : replyStrings) {
            bytes.push_back(static_cast<uint8_t>(s.size()));
            bytes.insert(bytes.end(), s.begin(), s.end());
        }
        bytes.push_back(0);
        uint16_t crc = Crc16(bytes);
        bytes.push_back(static_cast<uint8_t>(crc >> 8));
        bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
        return bytes;
    };
    switch (opcode) {
    case CmdInterrogate: {
        FAwake = true;
        uint8_t status = FFaults.LowBattery ? SystemLowBattery : SystemOk;
        // The waking status is given on the first interrogate only; FWoken keeps later ones at the
        // normal status.
        if (FFaults.Waking && !FWoken) {
            status = SystemWaking;
            FWoken = true;
        }
        std::vector<uint8_t> fixed{0x31, status};
        fixed.insert(fixed.end(), FDeviceId.begin(), FDeviceId.end());
        fixed.insert(fixed.end(), FSwVersion.begin(), FSwVersion.end());
        return frame(fixed, {});
    }
    case CmdGetData: {
        // A raw reply is sent verbatim, without framing or CRC.
        if (!FFaults.RawDataReply.empty())
            return FFaults.RawDataReply;
        std::vector<std::vector<uint8_t>> records = FRecords;
        // Stamps are cut from a copy, so FRecords keeps them.
        if (FFaults.StampsOff)
            for (auto& r : records)
                r.resize(r.size() >= 4 ? r.size() - 4 : 0);
        return frame(std::vector<uint8_t>(FDeviceId.begin(), FDeviceId.end()), records);
    }
    case CmdGetParam: {
        if (FFaults.NoParameters)
            return {StatusUnsupported};
        std::vector<std::vector<uint8_t>> values;
        // Each requested parameter byte comes back paired with its value: 1 for ParamStoreRtc
        // unless stamps are off, 0 for every other.
        if (!strings.empty())
            for (uint8_t p : strings[0])
                values.push_back({p, static_cast<uint8_t>(
                                         p == ParamStoreRtc ? (FFaults.StampsOff ? 0 : 1) : 0)});
        return frame({}, values);
    }
    case CmdClear:
        FRecords.clear();
        FLastClear = std::chrono::system_clock::now();
        return frame({}, {});
    case CmdPowerDown:
        return frame({}, {});
    case CmdSetTime: {
        // Expects one string of six bytes; any other shape gets a single 0xFF string back.
        if (strings.size() != 1 || strings[0].size() != 6)
            return frame({}, {{0xFF}});
        std::array<uint8_t, 6> c{};
        std::copy_n(strings[0].begin(), 6, c.begin());
        // Limits for the six bytes in order, with indexes 3 and 4 (day and month) also nonzero:
        // {0,30,12,0,5,24} echoes {0,30,12,0xFF,5,24} and keeps the old clock.
        const int limits[6] = {59, 59, 23, 31, 12, 99};
        std::vector<uint8_t> echo(c.begin(), c.end());
        bool valid = true;
        for (int i = 0; i < 6; ++i)
            if (c[static_cast<std::size_t>(i)] > limits[i] ||
                ((i == 3 || i == 4) && c[static_cast<std::size_t>(i)] == 0)) {
                echo[static_cast<std::size_t>(i)] = 0xFF;
                valid = false;
            }
        if (valid)
            FClock = c;
        return frame({}, {echo});
    }
    case CmdGetTime:
        return frame({}, {std::vector<uint8_t>(FClock.begin(), FClock.end())});
    default:
        // Unknown opcodes get the unsupported status byte alone, without framing.
        return {StatusUnsupported};
    }
}

void TPtyScanner::AddRecordAfterNextRead(uint8_t codeId, const std::string& data,
                                         const std::array<uint8_t, 4>& stamp)
{
    // Held back until a get-data reply has been written, so the record is missing from that reply
    // and appears in the next one.
    std::vector<uint8_t> record{codeId};
    record.insert(record.end(), data.begin(), data.end());
    record.insert(record.end(), stamp.begin(), stamp.end());
    std::lock_guard lock(FMutex);
    FAfterNextRead.push_back(std::move(record));
}

bool TPtyScanner::Pause(int ms)
{
    // Returns false once Stop is requested; callers then abandon the reply.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!FStop && std::chrono::steady_clock::now() < end)
        ::usleep(2000);
    return !FStop;
}

void TPtyScanner::Reply(uint8_t opcode, std::vector<uint8_t> bytes)
{
    TPtyFaults faults;
    {
        std::lock_guard lock(FMutex);
        faults = FFaults;
        const bool hit = faults.Only == 0 || faults.Only == opcode;
        // For a fault aimed at another opcode only the state faults remain; no-answer, error
        // status, CRC, cut, delay, gap, endless and unplug faults skip this reply.
        if (!hit)
            faults = TPtyFaults{.LowBattery = faults.LowBattery,
                                .Waking = faults.Waking,
                                .StampsOff = faults.StampsOff,
                                .NoParameters = faults.NoParameters,
                                .RawDataReply = faults.RawDataReply};
        // One-shot faults are used up by the reply they hit.
        if (hit && FFaults.BadCrc == 1)
            FFaults.BadCrc = 0;
        // A value of 1 is a single shot; any other nonzero BadCrc or CutShort stays in force.
        if (hit && FFaults.CutShort == 1)
            FFaults.CutShort = 0;
    }
    if (faults.NoAnswer)
        return;
    // An error status replaces the whole reply with one byte, which the CRC and cut faults below
    // then leave alone.
    if (faults.ErrorStatus != 0)
        bytes = {faults.ErrorStatus};
    // Flipping bits of the last byte spoils the CRC but keeps the length.
    if (faults.BadCrc != 0 && bytes.size() > 2)
        bytes.back() ^= 0x5A;
    if (faults.CutShort != 0 && bytes.size() > 3)
        bytes.resize(bytes.size() - 3);
    if (faults.LateMs > 0 && !Pause(faults.LateMs))
        return;
    if (faults.Endless && bytes.size() > 3) {
        // The reply without its terminator and CRC, then records for ever.
        bytes.resize(bytes.size() - 3);
        // Six copies follow the cut reply; afterwards the record is resent whenever the buffer
        // empties, until a real write error or Stop.
        const std::vector<uint8_t> record{0x0A, 0x03, 'A',  '1',  '0', '0',
                                          '1',  0x0C, 0x31, 0x29, 0x0E};
        for (int i = 0; i < 6; ++i)
            bytes.insert(bytes.end(), record.begin(), record.end());
        // Not blocking: a reader that gave up must not hold the simulator.
        const int flags = ::fcntl(FMaster, F_GETFL);
        ::fcntl(FMaster, F_SETFL, flags | O_NONBLOCK);
        for (;;) {
            if (bytes.empty())
                bytes = record;
            // With a gap the stream goes out one byte at a time, otherwise as much as the
            // non-blocking write takes, with at least a 1 ms pause each round.
            ssize_t written = ::write(FMaster, bytes.data(), faults.GapMs > 0 ? 1 : bytes.size());
            if (written < 0 && errno != EAGAIN && errno != EINTR)
                break;
            if (written > 0)
                bytes.erase(bytes.begin(), bytes.begin() + written);
            if (faults.GapMs > 0 ? !Pause(faults.GapMs) : !Pause(1))
                break;
        }
        ::fcntl(FMaster, F_SETFL, flags);
        return;
    }
    std::size_t limit = bytes.size();
    // Only the first half of the reply is written before the close below.
    if (faults.UnplugMidReply)
        limit = bytes.size() / 2;
    // A gap writes single bytes with a pause between them, but not after the last one.
    const std::size_t step = faults.GapMs > 0 ? 1 : limit;
    for (std::size_t at = 0; at < limit; at += step) {
        std::size_t n = std::min(step, limit - at);
        ssize_t written = ::write(FMaster, bytes.data() + at, n);
        (void)written;
        if (faults.GapMs > 0 && at + n < limit && !Pause(faults.GapMs))
            return;
    }
    // Deferred records join FRecords only after a get-data reply was written in full; an early
    // return above leaves them waiting.
    if (opcode == CmdGetData) {
        std::lock_guard lock(FMutex);
        for (auto& record : FAfterNextRead)
            FRecords.push_back(std::move(record));
        FAfterNextRead.clear();
    }
    if (faults.UnplugMidReply) {
        ::tcdrain(FMaster);
        ::usleep(20000); // let the half reply reach the reader first
        ::close(FMaster);
        // Serve sees the -1 once Handle returns and ends the thread.
        FMaster = -1;
    }
}

} // namespace ScanSim
