#include "persist/Processes.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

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
