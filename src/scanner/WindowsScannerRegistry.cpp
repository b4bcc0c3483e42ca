#include "scanner/ScannerRegistry.h"

#include "persist/Text.h"

#include <QSettings>

namespace {

// The parent of the scanners' key and the key's own name. QSettings has no
// way to tell a missing key from an empty one, so the key is looked for among
// its parent's sub-keys.
const QString ParentKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB");
const QString KeyName = QStringLiteral("Vid_065a&Pid_0009");

// The key's name as the registry spells it (the registry ignores case).
std::optional<QString> ActualKeyName()
{
    QSettings parent(ParentKey, QSettings::NativeFormat);
    for (const QString& group : parent.childGroups())
        if (group.compare(KeyName, Qt::CaseInsensitive) == 0)
            return group;
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::string>> TWindowsScannerRegistry::SubKeyNames()
{
    std::optional<QString> key = ActualKeyName();
    if (!key)
        return std::nullopt;
    QSettings settings(ParentKey + QStringLiteral("\\") + *key, QSettings::NativeFormat);
    std::vector<std::string> names;
    for (const QString& group : settings.childGroups())
        names.push_back(FromQ(group));
    return names;
}

bool TWindowsScannerRegistry::OpenSubKey(const std::string& subKey)
{
    std::optional<QString> key = ActualKeyName();
    if (!key)
        return false;
    QSettings settings(ParentKey + QStringLiteral("\\") + *key, QSettings::NativeFormat);
    return settings.childGroups().contains(ToQ(subKey), Qt::CaseInsensitive);
}

std::optional<std::string> TWindowsScannerRegistry::FriendlyName(const std::string& subKey)
{
    std::optional<QString> key = ActualKeyName();
    if (!key)
        return std::nullopt;
    QSettings settings(ParentKey + QStringLiteral("\\") + *key + QStringLiteral("\\") + ToQ(subKey),
                       QSettings::NativeFormat);
    QVariant value = settings.value(QStringLiteral("FriendlyName"));
    if (!value.isValid())
        return std::nullopt;
    return FromQ(value.toString());
}
