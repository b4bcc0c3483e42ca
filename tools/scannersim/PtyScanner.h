#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A scanner on a pseudo-terminal: it serves the master side of a pty with
// the scanners' serial protocol, so that the scanner library opens the slave
// node (/dev/pts/N) as it would open /dev/ttyUSB0. It holds records, a clock,
// a device ID and a software version, and injects faults on request. Line
// settings are accepted and ignored; timing (late replies, gaps) is real.
//
// Like a CS-1504 it ignores every command until it has seen a valid
// interrogate in the current session; a session ends when the slave side is
// closed.
namespace ScanSim {

struct TPtyFaults
{
    // Only replies to this opcode are disturbed; 0: every reply.
    uint8_t Only = 0;
    bool NoAnswer = false;       // never answers
    int LateMs = 0;              // waits this long before answering
    int BadCrc = 0;              // 0 none, 1 the next reply, -1 every reply
    int CutShort = 0;            // replies lose their last 3 bytes: 0, 1 once, -1 always
    uint8_t ErrorStatus = 0;     // answers this single status byte (5, 7, 8, 9)
    bool LowBattery = false;     // system status 22
    bool Waking = false;         // system status 5 on the first interrogate
    int GapMs = 0;               // pause between the bytes of a reply
    bool UnplugMidReply = false; // sends half a reply, then the device is gone
    bool StampsOff = false;      // records without time stamps (parameter 0x23 = 0)
    bool NoParameters = false;   // get parameters answers "unsupported"
    // The reply never ends: after its start, records follow without end
    // until the simulator stops (a hostile or broken device).
    bool Endless = false;
    // Raw bytes sent as the get-data reply instead of the records (bad input).
    std::vector<uint8_t> RawDataReply;
};

class TPtyScanner
{
public:
    TPtyScanner();
    ~TPtyScanner();
    TPtyScanner(const TPtyScanner&) = delete;
    TPtyScanner& operator=(const TPtyScanner&) = delete;

    // Opens the pty and starts serving it on a thread; throws
    // std::runtime_error when no pty can be had.
    void Start();
    // Stops serving and closes the master (the device is unplugged).
    void Stop();
    // The slave node the library opens.
    const std::string& Node() const { return FNode; }

    void SetDeviceId(const std::array<uint8_t, 8>& id);
    void SetSwVersion(const std::string& eightChars);
    // A record: code ID, data, and the 4 time-stamp bytes.
    void AddRecord(uint8_t codeId, const std::string& data, const std::array<uint8_t, 4>& stamp);
    void SetFaults(const TPtyFaults& faults);
    // A barcode scanned just after the next get-data reply went out: it is
    // stored once that reply was sent (a scan between a check read and the
    // clear).
    void AddRecordAfterNextRead(uint8_t codeId, const std::string& data,
                                const std::array<uint8_t, 4>& stamp);

    std::vector<std::vector<uint8_t>> Records() const;
    std::array<uint8_t, 6> Clock() const;
    void SetClock(const std::array<uint8_t, 6>& clock);
    // The opcodes of the valid commands received, in order.
    std::vector<uint8_t> Commands() const;
    // When the stored records were last deleted (clear); the epoch if never.
    std::chrono::system_clock::time_point LastClear() const;

private:
    void Serve();
    void Handle(const std::vector<uint8_t>& frame);
    void Reply(uint8_t opcode, std::vector<uint8_t> bytes);
    // Sleeps; false when the simulator is being stopped.
    bool Pause(int ms);
    std::vector<uint8_t> Answer(uint8_t opcode, const std::vector<std::vector<uint8_t>>& strings);

    int FMaster = -1;
    std::string FNode;
    std::thread FThread;
    std::atomic<bool> FStop{false};

    mutable std::mutex FMutex;
    std::array<uint8_t, 8> FDeviceId{0, 0, 0, 0, 0, 0x12, 0x34, 0x56};
    std::array<char, 8> FSwVersion{'R', 'B', 'B', 'V', '0', '2', '1', '6'};
    std::vector<std::vector<uint8_t>> FRecords; // code ID, data, stamp
    std::vector<std::vector<uint8_t>> FAfterNextRead;
    std::array<uint8_t, 6> FClock{};
    TPtyFaults FFaults;
    std::vector<uint8_t> FCommands;
    std::chrono::system_clock::time_point FLastClear{};
    bool FAwake = false;
    bool FWoken = false;
};

// The 4 time-stamp bytes for the fields (year 2000-2063).
std::array<uint8_t, 4> StampBytes(int year, int month, int day, int hour, int minute, int second);

} // namespace ScanSim
