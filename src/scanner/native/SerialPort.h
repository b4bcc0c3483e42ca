#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// A scanner's tty opened for exclusive use: raw, 9600 baud, 8 data bits, odd
// parity, 1 stop bit (what the devices' serial side expects; over USB the
// line settings are ignored). Exclusive twice over: TIOCEXCL keeps other
// opens out, and an flock lets two programs that both lock (two Quarnels,
// two quarnelctl runs) find out about each other even where TIOCEXCL cannot
// be set. Every read has a deadline; nothing here waits without one.

using TSteadyClock = std::chrono::steady_clock;

// Appends every frame to a trace file, with the wall-clock time, so that a
// user with a real scanner can send what happened. Off without a file.
class TTrace
{
public:
    ~TTrace();
    void Open(const std::string& file);
    void Close();
    bool IsOpen() const { return FFile != nullptr; }
    // "10:31:02.481 > 01 02 00 9F DE"; marker '>' sent, '<' received,
    // '#' a note.
    void Line(char marker, const std::string& text);
    void Bytes(char marker, std::span<const uint8_t> bytes);

private:
    std::FILE* FFile = nullptr;
};

class TSerialPort
{
public:
    ~TSerialPort() { Close(); }

    enum class TOpenResult
    {
        Ok,
        NotFound,
        AccessDenied,
        Busy,  // another program holds the device
        Failed // anything else (not a tty, ...)
    };
    // Opens and configures the node; on failure ErrorText says why.
    TOpenResult Open(const std::string& node);
    void Close();
    bool IsOpen() const { return FFd >= 0; }
    const std::string& ErrorText() const { return FErrorText; }

    // Drops bytes still waiting (a late reply to an earlier command).
    void DropInput();
    // Writes all bytes before the deadline.
    bool Write(std::span<const uint8_t> bytes, TSteadyClock::time_point deadline);

    enum class TReadResult
    {
        Data,
        Timeout,
        HungUp // the device went away (unplugged, pty closed)
    };
    // Appends what arrives before the deadline to buffer (at most maxBytes in
    // all); returns as soon as something arrived.
    TReadResult ReadSome(std::vector<uint8_t>& buffer, std::size_t maxBytes,
                         TSteadyClock::time_point deadline);

private:
    int FFd = -1;
    std::string FErrorText;
};
