#include "persist/Processes.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>

std::string ComputerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "unbekannt";
    return name;
}

std::string UserName()
{
    uid_t uid = ::geteuid();
    if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    return std::to_string(uid);
}

long long CurrentProcessId()
{
    return static_cast<long long>(::getpid());
}

bool IsProcessRunning(long long pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    // EPERM: the process exists but belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::optional<long long> ProcessStartTime(long long pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    // Field 22 of /proc/<pid>/stat counts clock ticks since the boot, which
    // /proc/stat's btime gives. The command name (field 2) may hold blanks
    // and parentheses: the fields after it follow its last ')'.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    unsigned long long ticks = 0;
    for (int n = 3; fields >> field; ++n)
        if (n == 22) {
            ticks = std::stoull(field);
            break;
        }
    std::ifstream system("/proc/stat");
    long long boot = -1;
    while (std::getline(system, line))
        if (line.rfind("btime ", 0) == 0)
            boot = std::stoll(line.substr(6));
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (boot < 0 || hz <= 0)
        return std::nullopt;
    return boot + static_cast<long long>(ticks / static_cast<unsigned long long>(hz));
}
