#include "erp/BookingTexts.h"

#include "booking/ProjectCode.h"
#include "booking/Settings.h"
#include "booking/ZeProjektBuchung.h"
#include "erp/VordaDocs.h"
#include "persist/Errors.h"

std::string BuchTreeGetText(const TzeProjektBuchung* booking, int column, const TVordaDocList* docs,
                            const std::string& projectNumberFormat)
{
    if (!booking)
        return {};
    if (!docs)
        return DocumentsLoadingText;
    if (column != 8 && column != 9)
        return booking->GetColumnText(column);
    std::string project = booking->GetColumnText(1);
    if (project.empty())
        return {};
    char kind = project[0];
    if (kind != 'A' && kind != 'P' && kind != 'a' && kind != 'p')
        return {};
    std::string key;
    try {
        key = DocumentKeyOf(project, projectNumberFormat);
    } catch (const EConvertError&) {
        return DocumentNotFoundText;
    }
    const TVordaDoc* doc = docs->FindByName(key);
    if (!doc)
        return DocumentNotFoundText;
    return column == 8 ? doc->Betreff : doc->Kunde;
}

std::string BuchTreeGetText(const TzeProjektBuchung* booking, int column, const TVordaDocList* docs)
{
    return BuchTreeGetText(booking, column, docs, GlobalSettings().ProjectNumberFormat);
}
