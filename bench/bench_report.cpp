// Times `quarnelctl report` on the benchmark installation (a million scans
// of 50 employees in 2014) against `quarnelctl check` on the same
// installation, each run a process of its own, in the same run:
//
//   report times  --from 01.10.2014 --to 31.10.2014 --format csv  (goal <= 2x check)
//   report orders --from 01.01.2014 --to 31.12.2014 --format csv  (goal <= 3x check)
//
// Memory: the peak resident memory of each report against the start-up
// that loads the same lists and nothing else (goal: the lists plus a
// constant, printed as the difference in MiB).
//
//   bench_report [--runs R] [--scans N] [--documents N] [--ctl PATH] [--keep]

#include "BenchInstallation.h"
#include "BenchScans.h"
#include "booking/DomainData.h"
#include "booking/SettingsFile.h"
#include "persist/Log.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace BenchScans;

namespace {

class TQuietDialogs : public IUserDialogs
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

double Secs(const timeval& tv)
{
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// Runs a program with its standard output into out (none: /dev/null) and
// answers its resource use.
TChild Run(const std::vector<std::string>& args, const fs::path& out)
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

// Child: the start-up the list command makes, then exit.
int ChildStartUp(const fs::path& dir, const std::string& what)
{
    SetLogFilePath(dir / "bench-child.log");
    TQuietDialogs ui;
    TzeSession session(dir, ui);
    TzeSession::TStartOptions options;
    options.TakeOverOldSettings = false;
    options.TakeLock = false;
    options.LoadMasterData = true;
    options.Documents =
        what == "orders" ? TzeSession::TDocumentLoad::Now : TzeSession::TDocumentLoad::None;
    session.StartUp(options);
    std::fflush(stdout);
    std::_Exit(session.Scans().Count() > 0 ? 0 : 1);
}

} // namespace

int main(int argc, char** argv)
{
    RegisterDomainClasses();
    const std::string self = fs::canonical("/proc/self/exe").string();
    if (argc == 4 && std::string(argv[1]) == "--child-startup")
        return ChildStartUp(argv[2], argv[3]);

    int runs = 3, documents = 200000;
    size_t total = 1'000'000;
    bool keep = false;
    std::string ctl = (fs::path(self).parent_path() / "quarnelctl").string();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--scans" && i + 1 < argc)
            total = static_cast<size_t>(std::atol(argv[++i]));
        else if (arg == "--documents" && i + 1 < argc)
            documents = std::atoi(argv[++i]);
        else if (arg == "--ctl" && i + 1 < argc)
            ctl = argv[++i];
        else if (arg == "--keep")
            keep = true;
        else {
            std::fprintf(stderr, "usage: bench_report [--runs R] [--scans N] [--documents N] "
                                 "[--ctl PATH] [--keep]\n");
            return 2;
        }
    }
    const fs::path dir = fs::temp_directory_path() /
                         ("quarnel-bench-report-" + std::to_string(static_cast<long>(getpid())));
    BuildInstallation(dir, total, documents);
    const fs::path out = dir / "report.out";

    struct TCase
    {
        std::string Kind, From, To;
        double Goal; // times check's CPU
        std::vector<double> Cpu, Ratio, Rss, RssOver;
        uintmax_t Bytes = 0;
    };
    std::vector<TCase> cases(2);
    cases[0].Kind = "times", cases[0].From = "01.10.2014", cases[0].To = "31.10.2014";
    cases[0].Goal = 2.0;
    cases[1].Kind = "orders", cases[1].From = "01.01.2014", cases[1].To = "31.12.2014";
    cases[1].Goal = 3.0;
    std::vector<double> checkCpu;
    for (int run = 0; run < runs; ++run) {
        const TChild check = Run({ctl, "--dir", dir.string(), "check"}, {});
        if (check.Status != 0)
            std::printf("check failed (%d)\n", check.Status);
        checkCpu.push_back(check.Cpu);
        for (TCase& c : cases) {
            const TChild base = Run({self, "--child-startup", dir.string(), c.Kind}, {});
            const TChild r = Run({ctl, "--dir", dir.string(), "report", c.Kind, "--from", c.From,
                                  "--to", c.To, "--format", "csv"},
                                 out);
            if (r.Status != 0 || base.Status != 0)
                std::printf("report %s failed (%d, start-up %d)\n", c.Kind.c_str(), r.Status,
                            base.Status);
            c.Bytes = fs::file_size(out);
            c.Cpu.push_back(r.Cpu);
            c.Ratio.push_back(r.Cpu / check.Cpu);
            c.Rss.push_back(static_cast<double>(r.RssMiB));
            c.RssOver.push_back(static_cast<double>(r.RssMiB - base.RssMiB));
            std::printf("run %d: report %-6s cpu %.3f s wall %.3f s, %ld MiB | check cpu %.3f s | "
                        "start-up alone %ld MiB\n",
                        run + 1, c.Kind.c_str(), r.Cpu, r.Wall, r.RssMiB, check.Cpu, base.RssMiB);
            std::fflush(stdout);
        }
    }
    std::printf("medians over %d runs (each in a fresh process):\n", runs);
    std::printf("  check: %.3f s CPU\n", Median(checkCpu));
    for (const TCase& c : cases)
        std::printf("  report %-6s %s-%s: %.3f s CPU = %.2fx check (goal <= %.0fx); peak %.0f MiB "
                    "= start-up + %.0f MiB; %.1f MB written\n",
                    c.Kind.c_str(), c.From.c_str(), c.To.c_str(), Median(c.Cpu), Median(c.Ratio),
                    c.Goal, Median(c.Rss), Median(c.RssOver), static_cast<double>(c.Bytes) / 1e6);
    if (keep)
        std::printf("kept %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return 0;
}
