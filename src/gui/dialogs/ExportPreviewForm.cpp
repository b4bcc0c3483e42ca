#include "gui/dialogs/ExportPreviewForm.h"

// Placeholder until the preview window is built: the export goes on as
// without a preview.
bool ShowExportPreview(TzeSession&, QWidget*)
{
    return true;
}
