#pragma once

#include <QString>

// What Quarnel keeps for each user and computer, apart from the
// installation's data: QSettings("Quarnel", "Quarnel") in the user's
// configuration. A value that cannot be read answers its default.
namespace UserPreferences {

// The folder the user's last export was written to; empty when none.
QString LastExportFolder();
void SetLastExportFolder(const QString& folder);

} // namespace UserPreferences
