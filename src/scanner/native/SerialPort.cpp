/*
 * Opens a tty for the scanner protocol and moves bytes over it against steady-clock deadlines,
 * alongside a trace writer that appends time-stamped lines. The descriptor is non-blocking, so
 * read and write return at once and every wait happens in poll, for the time MillisecondsUntil
 * leaves before the deadline. Open locks the node with flock and then TIOCEXCL and sets it raw at
 * 9600 baud; Close releases both.
 */
#include "SerialPort.h"

#include "Csp2Protocol.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

TTrace::~TTrace()
{
    Close();
}

void TTrace::Open(const std::string& file)
{
    Close();
    // An empty name leaves tracing off, and Line and Bytes then write nothing; "a" appends, and
    // glibc's "e" opens the file close-on-exec.
    if (!file.empty())
        FFile = std::fopen(file.c_str(), "ae");
}

void TTrace::Close()
{
    if (FFile != nullptr)
        std::fclose(FFile);
    FFile = nullptr;
}

void TTrace::Line(char marker, const std::string& text)
{
    if (FFile == nullptr)
        return;
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    localtime_r(&tv.tv_sec, &local);
    // Local time with milliseconds, then the marker and the text; flushing every line hands it to
    // the system at once.
    std::fprintf(FFile, "%04d-%02d-%02d %02d:%02d:%02d.%03d %c %s\n", local.tm_year + 1900,
                 local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                 static_cast<int>(tv.tv_usec / 1000), marker, text.c_str());
    std::fflush(FFile);
}

void TTrace::Bytes(char marker, std::span<const uint8_t> bytes)
{
    if (FFile != nullptr)
        Line(marker, Csp2Wire::Hex(bytes));
}

namespace {

// Truncation then plus one: 2.4 ms left becomes 2, then 3, so poll never wakes early. The wait is
// at most 60000 ms, and a past deadline gives 0.
int MillisecondsUntil(TSteadyClock::time_point deadline)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TSteadyClock::now());
    if (left.count() <= 0)
        return 0;
    // Round up so that a wait never ends before its deadline.
    return static_cast<int>(std::min<long long>(left.count() + 1, 60000));
}

} // namespace

TSerialPort::TOpenResult TSerialPort::Open(const std::string& node)
{
    Close();
    FErrorText.clear();
    int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        FErrorText = std::strerror(error);
        if (error == ENOENT || error == ENXIO || error == ENODEV)
            return TOpenResult::NotFound;
        if (error == EACCES || error == EPERM)
            return TOpenResult::AccessDenied;
        if (error == EBUSY)
            return TOpenResult::Busy;
        return TOpenResult::Failed;
    }
    // A non-blocking exclusive lock: a second program gets EWOULDBLOCK and Busy. errno is read
    // before close can change it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        FErrorText =
            errno == EWOULDBLOCK ? "von einem anderen Programm belegt" : std::strerror(errno);
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? TOpenResult::Busy : TOpenResult::Failed;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        FErrorText = std::string("kein serielles Gerät: ") + std::strerror(errno);
        ::close(fd);
        return TOpenResult::Failed;
    }
    ::cfmakeraw(&tio);
    // Eight data bits, one stop bit, no hardware flow control, odd parity and modem lines ignored;
    // VMIN and VTIME of 0 make read return whatever is there.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | PARENB | PARODD | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    // Drivers without parity (pseudo-terminals; the USB line coding is
    // ignored anyway) may refuse it; the line then goes without.
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    termios set{};
    // The settings are read back: eight bits and raw mode are required, but parity is not, since
    // the fallback above may drop it.
    if (::tcgetattr(fd, &set) != 0 || (set.c_cflag & CSIZE) != CS8 || (set.c_lflag & ICANON)) {
        FErrorText = std::string("Schnittstelle nicht einstellbar: ") + std::strerror(errno);
        ::close(fd);
        return TOpenResult::Failed;
    }
    // Set after the flock, so a program that loses the race never holds
    // the device's exclusive flag.
    ::ioctl(fd, TIOCEXCL);
    ::tcflush(fd, TCIOFLUSH);
    FFd = fd;
    return TOpenResult::Ok;
}

void TSerialPort::Close()
{
    if (FFd < 0)
        return;
    ::ioctl(FFd, TIOCNXCL);
    ::flock(FFd, LOCK_UN);
    ::close(FFd);
    FFd = -1;
}

// tcflush drops what the driver holds; the read loop then takes whatever still arrives until the
// non-blocking read finds nothing.
void TSerialPort::DropInput()
{
    if (FFd < 0)
        return;
    ::tcflush(FFd, TCIFLUSH);
    uint8_t scratch[256];
    while (::read(FFd, scratch, sizeof scratch) > 0) {
    }
}

// Loops over partial writes; on EAGAIN or EINTR it polls for room until the deadline. It answers
// false on any other error, a timeout or a hangup.
bool TSerialPort::Write(std::span<const uint8_t> bytes, TSteadyClock::time_point deadline)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(FFd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd p{FFd, POLLOUT, 0};
        const int wait = MillisecondsUntil(deadline);
        if (wait == 0 || ::poll(&p, 1, wait) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
    }
    return true;
}

// Appends at most one chunk per call and returns Data after the first read that gets bytes. room
// falls to 1 once the buffer holds maxBytes, so reading goes on one byte at a time.
TSerialPort::TReadResult TSerialPort::ReadSome(std::vector<uint8_t>& buffer, std::size_t maxBytes,
                                               TSteadyClock::time_point deadline)
{
    for (;;) {
        pollfd p{FFd, POLLIN, 0};
        const int wait = MillisecondsUntil(deadline);
        const int ready = ::poll(&p, 1, wait);
        // After EINTR, poll runs again with the wait recomputed from the deadline.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return TReadResult::HungUp;
        if (ready == 0)
            return TReadResult::Timeout;
        if (p.revents & POLLNVAL)
            return TReadResult::HungUp;
        if (p.revents & POLLIN) {
            uint8_t chunk[4096];
            const std::size_t room = maxBytes > buffer.size() ? maxBytes - buffer.size() : 1;
            ssize_t n = ::read(FFd, chunk, std::min(sizeof chunk, room));
            if (n > 0) {
                buffer.insert(buffer.end(), chunk, chunk + n);
                return TReadResult::Data;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            return TReadResult::HungUp; // EIO or end of file: the device is gone
        }
        // POLLHUP or POLLERR without readable data means the device is gone; when data is
        // readable, it is read first.
        if (p.revents & (POLLHUP | POLLERR))
            return TReadResult::HungUp;
    }
}
