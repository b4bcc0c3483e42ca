#pragma once

#include <string>

class TVordaDocList;
class TzeProjektBuchung;

inline constexpr const char* DocumentsLoadingText = "wird geladen...";
inline constexpr const char* DocumentNotFoundText = "nicht gefunden";

// The cell text of the bookings and archive views and of the input
// terminal's list. Without a record: empty. Until a document list was handed
// over (docs absent): "wird geladen..." in every cell. Columns 8 (Betreff)
// and 9 (Kunde): subject and customer of the ERP document of the booking's
// project, "nicht gefunden" when there is none, empty for a project that is
// no project or order code. Other columns: the booking's GetColumnText.
//
// Never raises, as it runs while a view paints: a project number format
// without a number run or without "jj" cannot name a document, so columns 8
// and 9 read "nicht gefunden" then.
std::string BuchTreeGetText(const TzeProjektBuchung* booking, int column, const TVordaDocList* docs,
                            const std::string& projectNumberFormat);
// The same with the process's settings' project number format.
std::string BuchTreeGetText(const TzeProjektBuchung* booking, int column,
                            const TVordaDocList* docs);
