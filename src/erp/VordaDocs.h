#pragma once

#include "persist/NoxStreams.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One ERP document that can be booked on (a project or an order).
class TVordaDoc : public TNoxPersistent
{
    NOX_DECLARE_CLASS()
public:
    TVordaDoc() = default;
    TVordaDoc(std::string name, std::string projektnummer, std::string betreff, std::string kunde)
        : Name(std::move(name)), Projektnummer(std::move(projektnummer)),
          Betreff(std::move(betreff)), Kunde(std::move(kunde))
    {}

    // Columns of the project chooser: 0 (and -1) the project code, 1 the
    // subject, 2 the customer; other columns are empty.
    std::string GetColumnText(int column) const;

    std::string Name;          // as the ERP stores it, e.g. PO01234
    std::string Projektnummer; // this system's code for it, e.g. P1234/14
    std::string Betreff;
    std::string Kunde;
};

// The ERP documents in descending order of Name, compared without regard to
// letter case by the collation of the user's locale; no two names compare
// equal. Owns its entries. The order is what FindByName's halving relies on.
class TVordaDocList : public TNoxPersistent
{
    NOX_DECLARE_CLASS()
public:
    TVordaDoc* Item(int index) const { return ItemAs<TVordaDoc>(index); }

    // Inserts doc at its place; when a document of an equal name is already
    // there, doc is dropped (the first one read is kept). Answers whether it
    // was inserted.
    bool AddSorted(std::unique_ptr<TVordaDoc> doc);
    // The same result as AddSorted for each document in the given order, but
    // in O(n log n) for a whole table: the documents are sorted at once and
    // merged into the list.
    void AddSortedAll(std::vector<std::unique_ptr<TVordaDoc>> docs);
    // The document whose name equals key without regard to letter case, or
    // none.
    TVordaDoc* FindByName(const std::string& key) const;
};

// What reading the ERP's document table gave.
struct TVordaDocumentsResult
{
    // The documents; absent when the table file is missing, does not open as
    // a table, or the read was stopped.
    std::unique_ptr<TVordaDocList> Docs;
    // "Kann Datei %s nicht finden!" for a missing file, "Kann Datei %s nicht
    // lesen: ..." with Reason for one that is no readable table, else empty.
    std::string Error;
    // The same without the file: "Datei nicht gefunden", or what is wrong
    // with the table.
    std::string Reason;
    // A table that holds fewer records than its header names is read as far
    // as it goes; this says so (DamagedTableMessage), else empty.
    std::string Damage;
    bool Stopped = false;
};

// Reads DATEN\DOKUMENT.DBF below the ERP directory text: the records whose
// converted NAME begins with a capital "P" or "U", whose POSTAUSDAT is blank
// and whose name ProjectFromDocumentNumber converts with projectNumberFormat.
// stopRequested is asked before each record. Runs on any thread; it touches
// nothing shared.
TVordaDocumentsResult ReadVordaDocuments(const std::string& dirText,
                                         const std::string& projectNumberFormat,
                                         const std::filesystem::path& baseDir,
                                         const std::function<bool()>& stopRequested = {});
