#include "ctl/CtlCommands.h"

#include "booking/ExportPreview.h"
#include "ctl/TableOutput.h"

#include <cstdio>

namespace {

TTable TableOf(const TExportPreviewTable& preview)
{
    TTable table;
    table.Headers = preview.Headers;
    for (const auto& row : preview.Rows)
        table.Rows.push_back({row, {}});
    return table;
}

} // namespace

// export --dry-run: the preview of the export on standard output, from a
// read-only session. Nothing is written, nothing marked, no lock taken. What
// would keep the real export from running is reported as an error (exit 1)
// after the preview.
int CmdExportPreview(TContext& ctx)
{
    TTableFormat format;
    ParseTableFormat(ctx.Options.Format, format);
    if (format == TTableFormat::Json)
        UsageError("die Vorschau gibt es als text oder csv", "export");

    const std::unique_ptr<TzeSession> started =
        StartReadingSession(ctx, true, TzeSession::TDocumentLoad::None);
    if (!started)
        return ctlError;
    TzeSession& session = *started;
    // The master data loader has reported a missing table already; a table
    // that does not open it passes over in silence.
    const bool loadFailed = ctx.Ui.ErrorCount() > 0;
    const std::vector<std::string> erpProblems =
        loadFailed ? std::vector<std::string>() : ErpTableProblems(session.Settings(), ctx.Dir);
    const TzeSettings& settings = session.Settings();
    const TExportPreview preview = ComputeExportPreview(
        session.Bookings(), settings, settings.ProjectNumberFormat, ctx.Clock.Now());

    if (format == TTableFormat::Csv) {
        const std::string csv =
            ExportPreviewCsv(preview, settings, session.MasterData(), ctx.Options.Delimiter, false);
        std::fwrite(csv.data(), 1, csv.size(), stdout);
    } else {
        bool first = true;
        for (TExportPreviewPart part : ExportPreviewParts) {
            TExportPreviewTable table =
                ExportPreviewTable(preview, part, settings, session.MasterData());
            std::printf("%s%s: %zu\n", first ? "" : "\n", table.Title.c_str(), table.Rows.size());
            first = false;
            if (!table.Rows.empty())
                WriteTable(TableOf(table), TTableFormat::Text, stdout);
        }
    }
    std::fflush(stdout);
    ctx.Note("Exportvorschau: " +
             CountOf(static_cast<long long>(preview.Lines.size()), "Zeile", "Zeilen") + ", " +
             CountOf(static_cast<long long>(preview.HeldBack.size()), "Buchung", "Buchungen") +
             " zurückgehalten, " +
             CountOf(static_cast<long long>(preview.Warnings.size()), "Hinweis", "Hinweise") +
             " zum Arbeitszeitgesetz");

    if (!preview.Error.empty())
        ShowError(ctx.Ui, "Der Export würde abbrechen: " + preview.Error);
    for (const std::string& problem : erpProblems)
        ShowError(ctx.Ui, problem);
    if (loadFailed || !erpProblems.empty())
        ShowError(ctx.Ui, "Der Export würde abgelehnt: die ERP-Stammdaten fehlen.");
    return ctx.Ui.ErrorCount() ? ctlError : ctlOk;
}
