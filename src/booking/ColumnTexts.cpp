// What each record shows in the columns of its view, and the in-place
// editors the views offer.

#include "booking/MasterData.h"
#include "booking/ProjectCode.h"
#include "booking/ScannerStamp.h"
#include "booking/Settings.h"
#include "booking/ZeManualScan.h"
#include "booking/ZePersonalScanner.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "persist/Text.h"

// Column -1 answers as column 0. Column 2 shows the raw scanner fields with a trailing " ?"
// whenever they were kept, and the decoded ScanTime only otherwise.
std::string TzeScan::GetColumnText(int column, const TzeMasterData&) const
{
    switch (column) {
    case -1:
    case 0:
        return ScannerId;
    case 1:
        return CodeType;
    case 2:
        // The fields as the scanner stored them, for the user to judge.
        if (FRawTimeStamp)
            return ScannerStampText(*FRawTimeStamp) + " ?";
        return FormatDateTime("dd.mm.yy hh:nn:ss", ScanTime);
    case 3:
        return Barcode;
    case 4:
        return BookingText;
    default:
        return {};
    }
}

std::string TzePersonalScanner::GetColumnText(int column, const TzeMasterData& data) const
{
    switch (column) {
    case -1:
    case 0:
        return ScannerId;
    case 1: {
        // An employee missing from the personnel list shows as the bare number, so 42 gives "42".
        int index = data.IndexOfPersonalNr(Employee);
        return index >= 0 ? data.PersonalList->Entries[static_cast<size_t>(index)].Name
                          : std::to_string(Employee);
    }
    default:
        return {};
    }
}

// Only the scanner id and the employee can be edited in place; every other column yields no
// editor.
std::optional<TColumnEditor> TzePersonalScanner::CreateColumnEditor(int column,
                                                                    const TzeMasterData& data) const
{
    TColumnEditor editor;
    switch (column) {
    case 0:
        editor.Kind = TColumnEditor::TKind::Text;
        editor.Text = ScannerId;
        return editor;
    case 1:
        editor.Kind = TColumnEditor::TKind::DropDownList;
        // The drop-down starts from the shown text, so an unknown employee's number stands as the
        // current choice among the personnel names.
        editor.Text = GetColumnText(1, data);
        editor.Choices = data.PersonalNames();
        return editor;
    default:
        return std::nullopt;
    }
}

// Columns -1 and 0 both show the employee's name as PersonalName gives it; the scan time includes
// the weekday.
std::string TzeManualScan::GetColumnText(int column, const TzeMasterData& data) const
{
    switch (column) {
    case -1:
    case 0:
        return data.PersonalName(Employee);
    case 1:
        return Project;
    case 2:
        return CostCentre;
    case 3:
        return FormatDateTime("ddd, dd.mm.yyyy hh:nn", ScanTime);
    case 4:
        return BookingText;
    default:
        return {};
    }
}

std::string TzeProjektBuchung::GetColumnText(int column, const TzeMasterData& data) const
{
    switch (column) {
    case -1:
    case 0:
        return data.PersonalName(Employee);
    case 1:
        return Project;
    case 2:
        // A Begin of 0 leaves the date cell empty. Likewise an End of 0 empties column 4, and an
        // ExportedAt not above 0 shows "noch nie".
        return Begin == 0 ? std::string() : FormatDateTime("dd.mm.yyyy", Begin);
    case 3:
        return FormatDateTime("hh:nn:ss", Begin);
    case 4:
        return End == 0 ? std::string() : FormatDateTime("hh:nn:ss", End);
    case 5:
        return ExportedAt > 0 ? FormatDateTime("dd.mm.yyyy hh:nn:ss", ExportedAt) : "noch nie";
    case 6:
        return BookingText;
    case 7:
        return CostCentre;
    case 10:
        // Cost type and wage type do not depend on the number layout, so the
        // cells stay readable while the format lacks a number run.
        return IsBlank(Project) ? std::string()
                                : data.CostTypeText(SplitProjectCodeFields(Project).CostType);
    // The wage type is shown as the split field of the project code, with no master data lookup; a
    // blank project gives an empty cell.
    case 11:
        return IsBlank(Project) ? std::string() : SplitProjectCodeFields(Project).WageType;
    default:
        return {};
    }
}

std::optional<TColumnEditor> TzeProjektBuchung::CreateColumnEditor(int column,
                                                                   const TzeMasterData& data) const
{
    TColumnEditor editor;
    // Columns 5, 10 and 11 get no editor, so export time, cost type and wage type stay read-only;
    // the date and time editors carry the TDateTime value rather than text.
    switch (column) {
    case 0:
        editor.Kind = TColumnEditor::TKind::DropDownList;
        editor.Text = GetColumnText(0, data);
        editor.Choices = data.PersonalNames();
        return editor;
    case 1:
    case 6:
        editor.Kind = TColumnEditor::TKind::Text;
        editor.Text = GetColumnText(column, data);
        return editor;
    case 2:
        editor.Kind = TColumnEditor::TKind::Date;
        editor.Value = Begin;
        return editor;
    case 3:
    case 4:
        editor.Kind = TColumnEditor::TKind::Time;
        // Both time columns share one editor kind, and the column decides whether Begin or End is
        // edited.
        editor.Value = column == 3 ? Begin : End;
        return editor;
    case 7:
        editor.Kind = TColumnEditor::TKind::DropDownList;
        editor.Text = GetColumnText(7, data);
        // The cost centre drop-down offers the master data's cost centre names and starts from the
        // booking's own text.
        editor.Choices = data.CostCentreNames();
        return editor;
    default:
        return std::nullopt;
    }
}
