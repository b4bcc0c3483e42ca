#pragma once

#include <filesystem>
#include <string>
#include <vector>

// An ERP data directory to write: the folders and files in the ERP's own
// spelling (ADRESSEN\PERSONAL.DBF, FIBU\KST.DBF, DATEN\KostenArten.Itm,
// DATEN\DOKUMENT.DBF). Every text member holds the bytes the ERP stores,
// i.e. ISO-8859-1; Utf8ToLatin1 converts readable text.
struct TErpFixture
{
    struct TPerson
    {
        std::string Nr; // written as it stands, so a non-integer is possible
        std::string Name;
        bool Deleted = false;
    };
    struct TCostCentre
    {
        std::string Nr;
        std::string Bez;
        bool Deleted = false;
    };
    struct TDocument
    {
        std::string Name;
        std::string PostAusDat; // "" (eight blanks in the table) or YYYYMMDD
        std::string Betreff;
        std::string Kunde;
        bool Deleted = false;
    };

    // PERSONAL.DBF's NR as a numeric field (N) or as a character field (C).
    bool PersonalNrNumeric = true;
    std::vector<TPerson> Personal;
    std::vector<TCostCentre> CostCentres;
    // The lines of KostenArten.Itm, each ended by CostTypesLineEnd.
    std::vector<std::string> CostTypes;
    std::string CostTypesLineEnd = "\r\n";
    std::vector<TDocument> Documents;
    // Synthetic documents appended after Documents (see GeneratedDocument).
    int GeneratedDocuments = 0;

    // Which files to write; a missing file is a case of its own.
    bool WritePersonal = true;
    bool WriteCostCentres = true;
    bool WriteCostTypes = true;
    bool WriteDocuments = true;
};

// Writes the fixture below dir (created when missing). Raises
// std::runtime_error when a file cannot be written.
void WriteErpFixture(const std::filesystem::path& dir, const TErpFixture& fixture);

// The i-th synthetic document: mostly projects and orders of ten years in
// ascending order (as the ERP numbers them), some other kinds, some posted,
// subjects and customers with Latin-1 letters.
TErpFixture::TDocument GeneratedDocument(int i);

// UTF-8 to ISO-8859-1; raises std::runtime_error for characters above U+00FF
// or invalid UTF-8.
std::string Utf8ToLatin1(const std::string& utf8);

// Reads the text description of a fixture (UTF-8), one statement a line:
//   # comment
//   personal-nr numeric | character
//   personal NR | NAME [| deleted]
//   kst NR | BEZ [| deleted]
//   kostenart TEXT                  (the rest of the line, may be empty)
//   document NAME | POSTAUSDAT | BETREFF | KUNDE [| deleted]
//   generate-documents COUNT
//   omit personal | kst | kostenarten | documents
// Fields are trimmed; "\xNN" writes the byte NN, "\\" a backslash. Raises
// std::runtime_error naming the line of an error.
TErpFixture ParseErpFixture(const std::string& text);
