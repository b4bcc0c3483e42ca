#pragma once

#include "gui/main/ProgramEntry.h"

// The hooks of quarnel-screenshots, read once from the environment; none
// set, the run is that of quarnel.
//
// QUARNEL_AUTOCLOSE_MS closes, after the given time, an open modal dialog
// or else the main window (unattended runs); it acts from before the
// start-up, so that dialogs shown during it are closed too.
// QUARNEL_TEST_FAULT=event-throw raises an error in an event handler.
//
// QUARNEL_SCREENSHOT or QUARNEL_SCREENSHOT_PREVIEW makes pictures: once the
// ERP documents are in (or no load runs) the page whose caption
// QUARNEL_SCREENSHOT_PAGE names is shown ("Projektbuchungen" when unset),
// QUARNEL_SCREENSHOT_EDIT="ROW:COLUMN=TEXT" types TEXT into that cell of
// BuchTree (row of the view, column of the model) as a user would, a
// picture of the window is saved as PNG to QUARNEL_SCREENSHOT; then
// QUARNEL_SCREENSHOT_PREVIEW opens the export preview and saves its picture
// there. Then the window closes as the user would close it (lists saved).
// A malformed value or a refused text is logged.
// QUARNEL_SCREENSHOT_REPORTS opens the window "Auswertungen" on the month
// QUARNEL_SCREENSHOT_MONTH ("yyyy-MM") once the documents are in, saves its
// picture there as PNG and closes the program.
// QUARNEL_TEST_EDIT="ROW:COLUMN=TEXT" types as QUARNEL_SCREENSHOT_EDIT does
// once the documents are in, logs "Testbearbeitung ausgeführt" and leaves
// the window open.
TProgramHooks ScreenshotHooks();
