/*
 * Computes the cell texts of booking views: BuchTreeGetText handles a missing record and the
 * loading state, then for columns 8 and 9 resolves the project's ERP document through
 * LookUpDocument, remembered per project in TDocumentLookupCache when one is given. A project code
 * that cannot be turned into a document key reads as no document, so nothing is thrown while a
 * view paints.
 */
#include "erp/BookingTexts.h"

#include "booking/MasterData.h"
#include "booking/ProjectCode.h"
#include "booking/ZeProjektBuchung.h"
#include "erp/VordaDocs.h"
#include "persist/Errors.h"

namespace {

const TVordaDoc* LookUpDocument(const std::string& project, const TVordaDocList& docs,
                                const std::string& projectNumberFormat)
{
    std::string key;
    try {
        key = DocumentKeyOf(project, projectNumberFormat);
    } catch (const EConvertError&) {
        return nullptr;
    }
    return docs.FindByName(key);
}

} // namespace

const TVordaDoc* TDocumentLookupCache::Find(const std::string& project, const TVordaDocList& docs,
                                            const std::string& projectNumberFormat)
{
    // The entry is inserted as null before the lookup, so a project whose lookup finds nothing is
    // also remembered and not searched again until Clear.
    auto [it, inserted] = FDocs.try_emplace(project, nullptr);
    if (inserted)
        it->second = LookUpDocument(project, docs, projectNumberFormat);
    return it->second;
}

std::string BuchTreeGetText(const TzeProjektBuchung* booking, int column,
                            const TBookingTextContext& context)
{
    if (!booking)
        return {};
    // Checked before the column, so every column shows the loading text.
    if (!context.Docs && context.DocumentsLoading)
        return DocumentsLoadingText;
    if (column != 8 && column != 9)
        return booking->GetColumnText(column, context.MasterData);
    const std::string& project = booking->Project;
    if (project.empty())
        return {};
    // Only codes starting with A or P, in either case, name a document.
    char kind = project[0];
    if (kind != 'A' && kind != 'P' && kind != 'a' && kind != 'p')
        return {};
    if (!context.Docs)
        return DocumentNotFoundText;
    const TVordaDoc* doc =
        context.Cache ? context.Cache->Find(project, *context.Docs, context.ProjectNumberFormat)
                      : LookUpDocument(project, *context.Docs, context.ProjectNumberFormat);
    if (!doc)
        return DocumentNotFoundText;
    return column == 8 ? doc->Betreff : doc->Kunde;
}
