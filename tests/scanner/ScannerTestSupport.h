#pragma once

#include "SimFolder.h"
#include "TestSupport.h"
#include "scanner/ScannerReadout.h"

#include <optional>
#include <string>
#include <vector>

// Sets an environment variable for the object's lifetime and restores the
// previous state afterwards.
class TScopedEnv
{
public:
    TScopedEnv(const char* name, const std::string& value);
    ~TScopedEnv();
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

// Records progress reports as well as messages.
class TProgressRecorder : public TRecordingDialogs
{
public:
    struct TStep
    {
        std::string What;
        long long Done, Total;
    };
    void Progress(const std::string& what, long long done, long long total) override
    {
        Steps.push_back({what, done, total});
    }
    std::vector<TStep> Steps;
};

// A simulator folder and registry file written from a description in a
// temporary installation directory, with the environment pointing the
// simulator and the registry at them.
class TSimulatedScanners
{
public:
    explicit TSimulatedScanners(const std::string& description);
    ~TSimulatedScanners();
    TSimulatedScanners(const TSimulatedScanners&) = delete;
    TSimulatedScanners& operator=(const TSimulatedScanners&) = delete;

    // Walk options that load the simulator library.
    TScannerWalkOptions Options(bool confirmWithCancel = false) const;
    // The scanner's state as the simulator left it.
    ScanSim::TSimScanner Scanner(int port) const;

    const TTempDir& Dir() const { return FDir; }
    std::filesystem::path Folder() const { return FDir / "sim"; }
    std::filesystem::path RegistryFile() const { return FDir / "registry.txt"; }
    // The log file of the walks, created empty.
    std::filesystem::path LogFile() const { return FDir / "scanner.log"; }

private:
    TTempDir FDir;
    std::optional<TScopedEnv> FSimEnv, FRegistryEnv;
};
