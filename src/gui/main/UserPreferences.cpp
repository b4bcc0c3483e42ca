/*
 * Reads and writes one per-user value, the last export folder. Each call opens a fresh QSettings
 * under organisation and application "Quarnel".
 */
#include "gui/main/UserPreferences.h"

#include <QSettings>

namespace {

QSettings UserSettings()
{
    return QSettings(QStringLiteral("Quarnel"), QStringLiteral("Quarnel"));
}

const QString ExportFolderKey = QStringLiteral("Export/LastFolder");

} // namespace

namespace UserPreferences {

QString LastExportFolder()
{
    return UserSettings().value(ExportFolderKey).toString();
}

void SetLastExportFolder(const QString& folder)
{
    QSettings settings = UserSettings();
    settings.setValue(ExportFolderKey, folder);
}

} // namespace UserPreferences
