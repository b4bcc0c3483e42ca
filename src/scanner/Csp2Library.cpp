/*
 * Chooses the scanner library file and binds its entry points at run time through QLibrary. The
 * constructor only stores the file name; LoadCsp2Library loads the file and fills every
 * entry-point member from the shared name list, while UnloadCsp2Library and the destructor clear
 * them and free the library. Csp2ErrorText turns result codes into the program's messages.
 */
#include "scanner/Csp2Library.h"

#include "persist/InstallDir.h"
#include "persist/Text.h"

#include <cstdlib>
#include <filesystem>

std::string Csp2LibraryFileName()
{
    const char* custom = std::getenv("QUARNEL_CSP2_LIBRARY");
    // An empty variable counts as unset.
    if (custom != nullptr && *custom != '\0')
        return custom;
#ifdef _WIN32
    return "csp2ex";
#else
    // Passing ec makes exists report errors through the code instead of throwing, so an unreadable
    // location counts as absent.
    std::error_code ec;
    std::filesystem::path beside = ExecutablePath().parent_path() / NativeScannerLibraryName;
    if (std::filesystem::exists(beside, ec))
        return beside.string();
    // The fallback path is returned without checking it; if the file is missing, loading fails
    // with QLibrary's message.
    return std::string(QUARNEL_SCANNER_LIBRARY_DIR) + "/" + NativeScannerLibraryName;
#endif
}

TCsp2Library::TCsp2Library(std::string fileName) : FFileName(std::move(fileName)) {}

TCsp2Library::~TCsp2Library()
{
    UnloadCsp2Library();
}

bool TCsp2Library::LoadCsp2Library()
{
    // Unloading first means a second call never keeps the previous library or stale pointers.
    UnloadCsp2Library();
    FLastError.clear();
    FLibrary.setFileName(ToQ(FFileName));
    if (!FLibrary.load()) {
        FLastError = FromQ(FLibrary.errorString());
        return false;
    }
    std::string missing;
// For each listed name, resolves the symbol, casts it to the declaration's type and collects the
// missing names comma-separated, so a single failure reports every gap, e.g. "csp2Init,
// csp2GetCTS".
#define QUARNEL_CSP2_RESOLVE(name)                                                                 \
    name = reinterpret_cast<decltype(&::name)>(FLibrary.resolve(#name));                           \
    if (name == nullptr)                                                                           \
        missing += (missing.empty() ? "" : ", ") + std::string(#name);
    QUARNEL_CSP2_ENTRY_POINTS(QUARNEL_CSP2_RESOLVE)
#undef QUARNEL_CSP2_RESOLVE
    if (!missing.empty()) {
        FLastError = FFileName + ": missing entry points " + missing;
        // On any gap, every pointer is cleared and the library unloaded, so no partial binding
        // remains.
        ForgetEntryPoints();
        FLibrary.unload();
        return false;
    }
    FLoaded = true;
    return true;
}

void TCsp2Library::UnloadCsp2Library()
{
    ForgetEntryPoints();
    // FLoaded is false after a failed load, so QLibrary's own state is checked as well.
    if (FLoaded || FLibrary.isLoaded())
        FLibrary.unload();
    FLoaded = false;
}

void TCsp2Library::ForgetEntryPoints()
{
#define QUARNEL_CSP2_FORGET(name) name = nullptr;
    QUARNEL_CSP2_ENTRY_POINTS(QUARNEL_CSP2_FORGET)
#undef QUARNEL_CSP2_FORGET
}

std::string Csp2ErrorText(int code)
{
    switch (code) {
    case 0:
        return "Kein Fehler";
    case -1:
        return "Kommunikationsfehler";
    case -2:
        return "ungültiger Parameter";
    case -3:
        return "Setup Fehler";
    case -4:
        return "ungültige Kommandonummer";
    case -7:
        return "CRC Fehler";
    case -8:
        return "Empfangszeichen Fehler";
    case -9:
        return "allgemeiner Fehler";
    case 2:
        return "Datei nicht gefunden";
    case 5:
        return "Zugriff verweigert";
    // Unlisted codes keep their number in the text, e.g. -5 gives "unbekannter Fehler (-5)".
    default:
        return "unbekannter Fehler (" + std::to_string(code) + ")";
    }
}
