#pragma once

#include "scanner/Csp2Api.h"

#include <QLibrary>

#include <string>

// Quarnel's own scanner library on Linux (src/scanner/native). Its own name,
// not the vendor's, so that it never stands in for a vendor build found on
// the loader's path, nor the other way round.
inline constexpr const char* NativeScannerLibraryName = "libquarnel-scanner.so";

// The library file the binding loads: the environment variable
// QUARNEL_CSP2_LIBRARY when it is set (another library with the same entry
// points: the simulator, a vendor build). Else on Windows the vendor library
// by its base name "csp2ex" (csp2ex.dll); on Linux our own library, beside
// the executable when it is there, otherwise in the installed library folder
// (QUARNEL_SCANNER_LIBRARY_DIR at build time).
std::string Csp2LibraryFileName();

// The vendor library, loaded at run time. One object per walk over the
// scanners: the entry points are valid between a successful LoadCsp2Library
// and the next UnloadCsp2Library (or the object's end).
class TCsp2Library
{
public:
    explicit TCsp2Library(std::string fileName = Csp2LibraryFileName());
    ~TCsp2Library();
    TCsp2Library(const TCsp2Library&) = delete;
    TCsp2Library& operator=(const TCsp2Library&) = delete;

    // Unloads a library still loaded, loads the file and looks up all 37
    // entry points by name. True only when the library and every entry point
    // were found; otherwise nothing stays loaded and LastError says why.
    bool LoadCsp2Library();
    // Frees the library and forgets the entry points.
    void UnloadCsp2Library();

    bool IsLoaded() const { return FLoaded; }
    const std::string& FileName() const { return FFileName; }
    const std::string& LastError() const { return FLastError; }

    // The entry points; null while not loaded.
#define QUARNEL_CSP2_MEMBER(name) decltype(&::name) name = nullptr;
    QUARNEL_CSP2_ENTRY_POINTS(QUARNEL_CSP2_MEMBER)
#undef QUARNEL_CSP2_MEMBER

private:
    void ForgetEntryPoints();

    std::string FFileName;
    QLibrary FLibrary;
    bool FLoaded = false;
    std::string FLastError;
};

// Result codes and values with a meaning for the program.
inline constexpr int Csp2AccessDenied = 5;
// Our own library's answer to a scanner whose reply does not end within the
// exchange's deadline or grows past the largest reply a scanner can send.
inline constexpr int Csp2EndlessReply = -10;
// csp2GetSystemStatus: the scanner's battery is low.
inline constexpr int Csp2SystemLowBattery = 22;

// The program's texts for the library's result codes.
std::string Csp2ErrorText(int code);
