/*
 * Implements two test helpers. TScopedEnv keeps a variable's earlier value and, on destruction,
 * sets it back or unsets it if it was unset. TSimulatedScanners writes a simulator folder and a
 * registry file from a text description into its temporary directory, points QUARNEL_SCANNER_SIM
 * and QUARNEL_SCANNER_REGISTRY at them, and sends the log to a new file there. Its members are
 * destroyed in reverse order, so both variables are restored before the directory goes away.
 */
#include "ScannerTestSupport.h"

#include "persist/Log.h"

#include <cstdlib>
#include <stdexcept>

TScopedEnv::TScopedEnv(const char* name, const std::string& value) : FName(name)
{
    // getenv gives null for an unset variable, which leaves FOld empty, so the destructor unsets
    // it instead of setting it to an empty string.
    if (const char* old = std::getenv(name))
        FOld = old;
    setenv(name, value.c_str(), 1);
}

TScopedEnv::~TScopedEnv()
{
    if (FOld)
        setenv(FName.c_str(), FOld->c_str(), 1);
    else
        unsetenv(FName.c_str());
}

TSimulatedScanners::TSimulatedScanners(const std::string& description)
{
    // The files are written first, and the variables are set only afterwards, so they never point
    // at a folder that does not exist yet.
    ScanSim::WriteSimSetup(ScanSim::ParseSimDescription(description), Folder(), RegistryFile());
    FSimEnv.emplace("QUARNEL_SCANNER_SIM", Folder().string());
    FRegistryEnv.emplace("QUARNEL_SCANNER_REGISTRY", RegistryFile().string());
    SetLogFilePath(LogFile());
    CreateLogFile();
}

TSimulatedScanners::~TSimulatedScanners()
{
    // The log path is cleared before FDir, which holds the log file, is removed.
    SetLogFilePath({});
}

TScannerWalkOptions TSimulatedScanners::Options(bool confirmWithCancel) const
{
    TScannerWalkOptions options;
    options.ConfirmWithCancel = confirmWithCancel;
    // Every walk loads the simulator library built for the tests, not the real scanner library.
    options.LibraryFile = QUARNEL_SCANSIM_LIBRARY;
    return options;
}

ScanSim::TSimScanner TSimulatedScanners::Scanner(int port) const
{
    // A port with no simulated scanner throws, so a test that names a wrong port fails at once.
    std::optional<ScanSim::TSimScanner> scanner = ScanSim::ReadSimScanner(Folder(), port);
    if (!scanner)
        throw std::runtime_error("no simulated scanner on COM" + std::to_string(port));
    return *scanner;
}
