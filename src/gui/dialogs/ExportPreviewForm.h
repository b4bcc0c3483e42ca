#pragma once

class QWidget;
class TzeSession;

// The export preview, shown by the export command before its file dialog:
// every booking the export would write with what the working-time rules
// make of it, the totals per employee and day, and every booking held back
// with its reason. Modal; answers true when the user chose "Exportieren".
// Nothing is marked or written.
bool ShowExportPreview(TzeSession& session, QWidget* parent);
