#pragma once

#include <filesystem>

// The running executable's full path.
std::filesystem::path ExecutablePath();

// The installation directory (where Quarnel.ini, Scanlist.bin,
// PersScanner.bin, the exchange files and Archiv lie) a program works on
// when its command line names none: QUARNEL_DIR when set, else the
// executable's folder. Only the programs' entry points ask; they hand the
// directory down, nothing below them looks it up.
std::filesystem::path DefaultInstallationDir();
