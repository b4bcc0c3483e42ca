#pragma once

#include <filesystem>
#include <string>

// Files of the ERP data directory. The directory text is what the user typed
// into the settings (the ERP's own notation uses "\"); the files below it
// are named in the ERP's spelling, e.g. "FIBU\KST.DBF".
//
// On this platform both "\" and "/" separate folders, and every folder and
// file name is matched without regard to letter case, because an ERP share
// mounted here keeps the spelling the ERP gave its files. A relative
// directory text is taken relative to baseDir (the installation directory).
struct TErpFile
{
    // The full file name as messages show it: the trimmed directory text, a
    // separator when it does not end with one, then the relative name. The
    // separator is "/" unless the directory text uses only "\" (a Windows
    // text kept from an old settings file).
    std::string DisplayName;
    // The file as found on disk; empty when it does not exist.
    std::filesystem::path Path;

    bool Exists() const { return !Path.empty(); }
};

// An empty (or blank) directory text names no directory: nothing is found.
TErpFile LocateErpFile(const std::string& dirText, const std::string& relativeName,
                       const std::filesystem::path& baseDir);

// The entry of folder whose name equals name without regard to letter case
// (the exact spelling first); empty when there is none.
std::filesystem::path FindEntryNoCase(const std::filesystem::path& folder, const std::string& name);
