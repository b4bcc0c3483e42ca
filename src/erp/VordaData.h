#pragma once

#include <filesystem>
#include <string>
#include <vector>

class IUserDialogs;
struct TErpFile;
class TVordaDocsHolder;
struct TzeMasterData;

// Loads the ERP master data from the ERP data directory text (the settings'
// VordaDataPath as the path field shows it) on the calling thread:
// FIBU\KST.DBF into KostenstellenList, DATEN\KostenArten.Itm into
// KostenartenList and ADRESSEN\PERSONAL.DBF into PersonalList. Before that it starts the background
// document loader of docs (when given) with the same directory text and projectNumberFormat.
//
// A missing KST.DBF or PERSONAL.DBF is reported as "Kann Datei %s nicht
// finden!" through ui and leaves that list empty; a table that exists but
// does not open leaves it empty silently, as does a missing KostenArten.Itm.
// A table whose header claims more records than the file holds is reported
// as damaged (DamagedTableMessage, a warning) and read as far as it goes.
// A PERSONAL.DBF record whose NR is no integer is logged and left out.
// A relative directory text is taken relative to baseDir (the installation
// directory).
TzeMasterData LoadVordaData(const std::string& vordaDataPath,
                            const std::string& projectNumberFormat, TVordaDocsHolder* docs,
                            IUserDialogs& ui, const std::filesystem::path& baseDir);

// "Die ERP-Tabelle FIBU\KST.DBF ist beschädigt: <damage> (<path>)."
std::string DamagedTableMessage(const TErpFile& file, const std::string& damage);

// The lines of a text file as TStrings-style reading yields them: CR LF, LF
// and CR each end a line; a line end at the end of the file adds no empty
// line. The bytes are converted from ISO-8859-1.
std::vector<std::string> ReadLatin1Lines(const std::string& bytes);
