#pragma once

#include <string>
#include <unordered_map>

struct TzeMasterData;
class TVordaDoc;
class TVordaDocList;
class TzeProjektBuchung;

inline constexpr const char* DocumentsLoadingText = "wird geladen...";
inline constexpr const char* DocumentNotFoundText = "nicht gefunden";

// Remembers the ERP document of each project code looked up, so that a view
// with many bookings of few projects searches the document list once per
// project. Valid for one document list and one project number format: the
// owner clears it when either changes.
class TDocumentLookupCache
{
public:
    // The document of the project code, or none.
    const TVordaDoc* Find(const std::string& project, const TVordaDocList& docs,
                          const std::string& projectNumberFormat);
    void Clear() { FDocs.clear(); }

private:
    std::unordered_map<std::string, const TVordaDoc*> FDocs;
};

// What the booking texts are computed from.
struct TBookingTextContext
{
    const TzeMasterData& MasterData;
    const std::string& ProjectNumberFormat;
    // The handed-over document list; none while the first load runs and
    // when no load produced a list (a missing or unreadable DOKUMENT.DBF).
    const TVordaDocList* Docs = nullptr;
    // A load runs and no list was handed over yet.
    bool DocumentsLoading = false;
    // Optional; speeds up "Betreff" and "Kunde".
    TDocumentLookupCache* Cache = nullptr;
};

// The cell text of the bookings and archive views and of the input
// terminal's list. Without a record: empty. While the documents are loading
// and no list was handed over: "wird geladen..." in every cell. Columns 8
// (Betreff) and 9 (Kunde): subject and customer of the ERP document of the
// booking's project, "nicht gefunden" when there is none (also when no
// document list could be loaded), empty for a project that is no project or
// order code. Other columns: the booking's GetColumnText.
//
// Never raises, as it runs while a view paints: a project number format
// without a number run or without "jj" cannot name a document, so columns 8
// and 9 read "nicht gefunden" then.
std::string BuchTreeGetText(const TzeProjektBuchung* booking, int column,
                            const TBookingTextContext& context);
