/*
 * Prints one of four lists from a read-only session, using the table models the main window uses.
 * After the options are checked against the kind of list, the session starts with master data
 * except for scans, and loads documents only for bookings and archive. A TListShape gives each
 * list its row filter, blanked columns and extra column. TModelRows feeds the model to WriteTable
 * one row at a time. The shape's lambdas capture locals by reference and are used only inside
 * CmdList.
 */
#include "ctl/CtlCommands.h"

#include "booking/Export.h"
#include "booking/MasterData.h"
#include "booking/WorkingTime.h"
#include "booking/ZePersonalScanner.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "ctl/TableOutput.h"
#include "models/BookingTableModel.h"
#include "models/PersonalScannerTableModel.h"
#include "models/ScanTableModel.h"
#include "persist/Text.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace fs = std::filesystem;

namespace {

// --- list ---

struct TListShape
{
    // Rows not shown.
    std::function<bool(const TNoxPersistent*)> Skip;
    // Model columns whose text is left empty.
    std::vector<int> BlankColumns;
    // A last column and its text per record.
    std::string ExtraHeader;
    // Empty means no extra column. Headers then adds none, and Text is never asked past the
    // visible columns.
    std::function<std::string(const TNoxPersistent*)> Extra;
};

// The rows of a model as the view shows them: the visible columns in
// screen order, plus the record's fields. Each text is computed when the
// writer asks for it, so the output holds no more than one row.
class TModelRows : public TTableRows
{
public:
    // FBlank is indexed by output position, in screen order, not by model column number. The model
    // and shape are held by reference and must outlive the rows.
    TModelRows(const TRecordTableModel& model, const TListShape& shape)
        : FModel(model), FShape(shape), FColumns(model.ViewColumnOrder())
    {
        for (int column : FColumns)
            FBlank.push_back(std::find(shape.BlankColumns.begin(), shape.BlankColumns.end(),
                                       column) != shape.BlankColumns.end());
    }

    std::vector<std::string> Headers() const
    {
        std::vector<std::string> headers;
        for (int column : FColumns)
            headers.push_back(FromQ(FModel.headerData(column, Qt::Horizontal).toString()));
        if (FShape.Extra)
            headers.push_back(FShape.ExtraHeader);
        return headers;
    }

    // -1 so that the first Next moves to row 0.
    void Rewind() override { FRow = -1; }
    // Skips filtered rows, and reads rowCount on each call. It returns false once past the last
    // row, leaving FRow at rowCount.
    bool Next() override
    {
        const int rows = FModel.rowCount();
        while (++FRow < rows)
            if (!FShape.Skip || !FShape.Skip(FModel.RecordAt(FRow)))
                return true;
        return false;
    }
    // Positions past the visible columns are the extra column, which Headers adds only when Extra
    // is set.
    void Text(size_t column, std::string& text) override
    {
        if (column < FColumns.size()) {
            if (FBlank[column])
                text.clear();
            else
                text = FModel.DisplayText(FRow, FColumns[column]);
        } else {
            text = FShape.Extra(FModel.RecordAt(FRow));
        }
    }
    void Raw(TRawFields& fields) override { fields = FModel.RecordFields(FRow); }

private:
    const TRecordTableModel& FModel;
    const TListShape& FShape;
    const std::vector<int> FColumns;
    std::vector<bool> FBlank;
    int FRow = -1;
};

// The headers are taken before writing and passed with the rows to WriteTable.
void WriteModel(const TRecordTableModel& model, const TListShape& shape, TTableFormat format,
                char delimiter)
{
    TModelRows rows(model, shape);
    WriteTable(rows.Headers(), rows, format, stdout, delimiter);
}

// Compares whole days, so with --to 06.10.2014 a booking at 17:00 on that day is still in range.
bool InRange(TDateTime value, const TOptions& o)
{
    const TDateTime day = DateOf(value);
    return (!o.From || day >= *o.From) && (!o.To || day <= *o.To);
}

// The personnel number --employee names: the number itself, or the first
// employee of that name. False when there is none of that name.
bool EmployeeOf(const std::string& text, const TzeMasterData& data, int32_t& nr)
{
    // A number is taken as a personnel number without checking that the master data holds it.
    // Otherwise the trimmed name is looked up, and an unknown name gives false.
    int number = 0;
    if (TryStrToInt(text, number)) {
        nr = number;
        return true;
    }
    int index = data.IndexOfPersonalName(Trim(text));
    if (index < 0)
        return false;
    nr = data.PersonalList->Entries[static_cast<size_t>(index)].Nr;
    return true;
}

// Case-insensitive prefix match; a code shorter than the prefix never matches.
bool ProjectMatches(const std::string& project, const std::string& prefix)
{
    return project.size() >= prefix.size() &&
           SameTextNoCase(std::string_view(project).substr(0, prefix.size()), prefix);
}

} // namespace

int CmdList(TContext& ctx)
{
    const std::string what = ctx.Options.Positional.at(0);
    const TOptions& o = ctx.Options;
    TTableFormat format;
    // An unknown --format is a usage error here, before any session starts.
    if (!ParseTableFormat(o.Format, format))
        UsageError("unbekanntes Format: " + o.Format, "list");
    if (what != "scans" && what != "bookings" && what != "archive" && what != "personal-scanners")
        UsageError("unbekannte Liste: " + what +
                       " (scans, bookings, archive oder personal-scanners)",
                   "list");
    // Archive lists bookings as well, so the booking options apply to it.
    const bool bookings = what == "bookings" || what == "archive";
    if (o.All && what != "scans")
        UsageError("--all gilt nur für scans", "list");
    if (!o.Project.empty() && !bookings)
        UsageError("--project gilt nur für bookings und archive", "list");
    if (!o.Employee.empty() && what == "scans")
        UsageError("--employee gilt nicht für scans", "list");
    if ((o.From || o.To) && what == "personal-scanners")
        UsageError("--from und --to gelten nicht für personal-scanners", "list");

    TzeSession session(ctx.Dir, ctx.Ui, ctx.Clock);
    try {
        // Scans need no master data. Documents are loaded at once only for the two booking lists.
        session.StartUp(StartOptions(false, what != "scans",
                                     bookings ? TzeSession::TDocumentLoad::Now
                                              : TzeSession::TDocumentLoad::None));
    } catch (const std::exception& e) {
        ReportStartUpError(ctx, e);
        return ctlError;
    }
    // A window holding the lock: its latest state, not the last saved one.
    if (const std::string holder = session.ReadHoldersLatestState(); !holder.empty())
        ShowInformation(ctx.Ui, holder);

    // Stays 0 and is compared only when --employee was given.
    int32_t employee = 0;
    if (!o.Employee.empty() && !EmployeeOf(o.Employee, session.MasterData(), employee)) {
        ShowError(ctx.Ui,
                  "Einen Mitarbeiter \"" + o.Employee + "\" gibt es in den ERP-Stammdaten nicht.");
        return ctlError;
    }

    TListShape shape;
    if (what == "scans") {
        // Shows only valid scans unless --all.
        TScanTableModel model(session);
        if (o.All)
            model.SetValidScansOnly(false);
        shape.Skip = [&](const TNoxPersistent* r) {
            return !InRange(static_cast<const TzeScan*>(r)->ScanTime, o);
        };
        WriteModel(model, shape, format, o.Delimiter);
    } else if (what == "personal-scanners") {
        if (!o.Employee.empty())
            shape.Skip = [&](const TNoxPersistent* r) {
                return static_cast<const TzePersonalScanner*>(r)->Employee != employee;
            };
        // The temporary model lives until the end of the statement, which covers the whole
        // WriteTable call.
        WriteModel(TPersonalScannerTableModel(session), shape, format, o.Delimiter);
    } else {
        shape.Skip = [&](const TNoxPersistent* r) {
            auto b = static_cast<const TzeProjektBuchung*>(r);
            // With --from or --to, a booking without a begin (0) is left out; without them it is
            // kept.
            return ((o.From || o.To) && (b->Begin == 0 || !InRange(b->Begin, o))) ||
                   (!o.Employee.empty() && b->Employee != employee) ||
                   (!o.Project.empty() && !ProjectMatches(b->Project, o.Project));
        };
        // The list shows what it knows: without the ERP's documents the
        // subject and customer stay empty rather than read as data.
        if (!session.Docs()) {
            shape.BlankColumns = {TBookingTableModel::colBetreff, TBookingTableModel::colKunde};
            std::string why = session.DocumentsError();
            ShowWarning(ctx.Ui, "Keine ERP-Dokumente geladen" +
                                    (why.empty() ? std::string() : " (" + why + ")") +
                                    ": \"Betreff\" und \"Kunde\" bleiben leer.");
        }
        // The date part of now. DecideExport judges each booking as of today, so the Grund column
        // can change from day to day.
        const TDateTime today = TDayTime::FromDateTime(ctx.Clock.Now()).Date;
        if (what == "bookings") {
            shape.ExtraHeader = "Grund";
            // Grund is the text ExportHoldText gives for the export decision on that booking. Only
            // the current bookings get this column, not the archive.
            shape.Extra = [&](const TNoxPersistent* r) {
                const TzeSettings& settings = session.Settings();
                return ExportHoldText(DecideExport(*static_cast<const TzeProjektBuchung*>(r),
                                                   settings, settings.ProjectNumberFormat, today));
            };
        }
        // Check states are taken from the records rather than from any view state.
        WriteModel(TBookingTableModel(session,
                                      what == "archive" ? TBookingTableModel::TView::Archive
                                                        : TBookingTableModel::TView::Current,
                                      TBookingTableModel::TCheckStates::FromRecords),
                   shape, format, o.Delimiter);
    }
    // Warnings, such as missing documents, do not change the exit code.
    return ctlOk;
}
