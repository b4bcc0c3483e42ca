#pragma once
// What the command-line benchmarks share: running quarnelctl as a child
// process and reading its resource use, and the child that makes only the
// start-up the measured command makes (the yardstick).

#include "persist/Log.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace BenchScans {

class TQuietDialogs final : public IUserDialogs
{
public:
    TMsgResult Message(TMsgType, const std::string&, TMsgButtons) override
    {
        return TMsgResult::Ok;
    }
    int Choose(const std::string&, const std::string&, const std::string&,
               const std::vector<std::string>&) override
    {
        return -1;
    }
};

struct TChild
{
    double Cpu = 0, Wall = 0;
    long RssMiB = 0;
    int Status = -1;
};

inline double Secs(const timeval& tv)
{
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// Runs a program with its standard output into out (none: /dev/null) and
// answers its resource use.
inline TChild Run(const std::vector<std::string>& args, const std::filesystem::path& out)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int fd =
            ::open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = ::open("/dev/null", O_WRONLY);
        if (fd < 0 || null < 0)
            _exit(127);
        dup2(fd, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    TChild child;
    rusage usage{};
    int status = 0;
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0)
        return child;
    child.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    child.Cpu = Secs(usage.ru_utime) + Secs(usage.ru_stime);
    child.RssMiB = usage.ru_maxrss / 1024;
    child.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return child;
}

// Child: loads the installation in dir as the measured command does
// (master data, documents), then exits; 0 when it held scans.
inline int ChildStartUp(const std::filesystem::path& dir, bool masterData,
                        TzeSession::TDocumentLoad documents)
{
    SetLogFilePath(dir / "bench-child.log");
    TQuietDialogs ui;
    TzeSession session(dir, ui);
    TzeSession::TStartOptions options;
    options.TakeOverOldSettings = false;
    options.TakeLock = false;
    options.LoadMasterData = masterData;
    options.Documents = documents;
    session.StartUp(options);
    std::fflush(stdout);
    std::_Exit(session.Scans().Count() > 0 ? 0 : 1);
}

} // namespace BenchScans
