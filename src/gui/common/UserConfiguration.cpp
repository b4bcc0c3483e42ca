/*
 * Keeps per-user window state in native QSettings: the main window's layout, the sizes of other
 * windows, and the last export folder. Every accessor opens a fresh QSettings through
 * UserConfiguration, which moves an unparsable file aside so that reads and writes work again.
 * KeepWindowSize restores a stored size and installs a filter that stores the size again when the
 * window hides or closes. SuggestedExportFile builds a dated CSV name in the stored export folder,
 * else in the folder of the session's last export, else in the home directory.
 */
#include "gui/common/UserConfiguration.h"

#include "booking/Settings.h"
#include "persist/DateTime.h"
#include "persist/Log.h"
#include "persist/Text.h"
#include "session/Session.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

const QString LayoutGroup = QStringLiteral("TZeiterfassung_Mainform");
const QString SizesGroup = QStringLiteral("Fenstergroessen");
const QString ExportFolderKey = QStringLiteral("Export/LastFolder");

// Keeps the size of its window in the user's configuration when it hides.
class TSizeKeeper final : public QObject
{
public:
    // Parented to the window, so the filter is deleted together with it.
    TSizeKeeper(QWidget& window, QString key) : QObject(&window), FKey(std::move(key)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close) {
            auto* window = static_cast<QWidget*>(watched);
            // Maximized and minimized sizes are skipped, so the stored size stays the window's
            // normal size.
            if (!window->isMaximized() && !window->isMinimized()) {
                auto settings = UserConfiguration();
                settings->setValue(SizesGroup + QLatin1Char('/') + FKey, window->size());
            }
        }
        // Never consumes the event: the window still hides or closes as usual.
        return false;
    }

private:
    QString FKey;
};

} // namespace

std::unique_ptr<QSettings> UserConfiguration()
{
    auto settings =
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QStringLiteral("Quarnel"), QStringLiteral("Quarnel"));
    // FormatError means the file exists but could not be parsed.
    if (settings->status() == QSettings::FormatError) {
        const QString file = settings->fileName();
        // QSettings does not overwrite a file it cannot parse. The damaged
        // one is kept beside for a look at what else it held.
        const QString kept = file + QStringLiteral(".beschaedigt");
        Log("Benutzerkonfiguration " + FromQ(file) +
                " nicht lesbar, Fensterlayout und Fenstergrößen auf Standard; die Datei liegt "
                "jetzt als " +
                FromQ(kept),
            ltInfo);
        // The object is released before its file is moved, and a fresh one then opens on the now
        // absent path.
        settings.reset();
        // An earlier kept copy is removed first, because QFile::rename does not replace an
        // existing target.
        QFile::remove(kept);
        QFile::rename(file, kept);
        settings =
            std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                        QStringLiteral("Quarnel"), QStringLiteral("Quarnel"));
    }
    return settings;
}

std::optional<TWindowLayout> ReadUserLayout()
{
    auto settings = UserConfiguration();
    settings->beginGroup(LayoutGroup);
    // No stored geometry means no layout was ever written, and the caller falls back to its
    // default.
    if (!settings->contains(QStringLiteral("Geometry")))
        return std::nullopt;
    TWindowLayout layout;
    layout.Geometry = settings->value(QStringLiteral("Geometry")).toRect();
    layout.Maximized = settings->value(QStringLiteral("Maximized")).toBool();
    layout.ActivePage = settings->value(QStringLiteral("ActivePage")).toString();
    layout.ScanTreeHeader = settings->value(QStringLiteral("ScanTree")).toByteArray();
    layout.BuchTreeHeader = settings->value(QStringLiteral("BuchTree")).toByteArray();
    // A stored but invalid rectangle, such as one of zero width, also counts as no layout.
    if (!layout.Geometry.isValid())
        return std::nullopt;
    return layout;
}

bool WriteUserLayout(const TWindowLayout& layout)
{
    auto settings = UserConfiguration();
    settings->beginGroup(LayoutGroup);
    settings->setValue(QStringLiteral("Geometry"), layout.Geometry);
    settings->setValue(QStringLiteral("Maximized"), layout.Maximized);
    settings->setValue(QStringLiteral("ActivePage"), layout.ActivePage);
    settings->setValue(QStringLiteral("ScanTree"), layout.ScanTreeHeader);
    settings->setValue(QStringLiteral("BuchTree"), layout.BuchTreeHeader);
    settings->endGroup();
    // Written at once, so the status reports whether the write succeeded.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

void KeepWindowSize(QWidget& window, const QString& key)
{
    auto settings = UserConfiguration();
    // An absent key gives an invalid QSize, so the window keeps its size.
    const QSize kept = settings->value(SizesGroup + QLatin1Char('/') + key).toSize();
    if (kept.isValid()) {
        // For example, a stored 300x200 with a minimum of 400x100 becomes 400x200; it is then
        // capped by the maximum size and by the screen's available area.
        QSize size = kept.expandedTo(window.minimumSize()).boundedTo(window.maximumSize());
        if (QScreen* screen = window.screen())
            size = size.boundedTo(screen->availableGeometry().size());
        window.resize(size);
    }
    window.installEventFilter(new TSizeKeeper(window, key));
}

QString LastExportFolder()
{
    return UserConfiguration()->value(ExportFolderKey).toString();
}

void SetLastExportFolder(const QString& folder)
{
    UserConfiguration()->setValue(ExportFolderKey, folder);
}

std::filesystem::path SuggestedExportFile(const TzeSession& session)
{
    std::vector<std::filesystem::path> folders;
    // The folder the user last chose is tried first, then the folder of the last export's file.
    if (const QString user = LastExportFolder(); !user.isEmpty())
        folders.push_back(FromQ(user));
    if (const std::string& last = session.Settings().LastExportName; !last.empty())
        folders.push_back(std::filesystem::path(last).parent_path());
    // Home is the fallback when no candidate is an existing directory; the error_code form keeps
    // is_directory from throwing.
    std::filesystem::path folder = FromQ(QDir::homePath());
    for (const std::filesystem::path& f : folders) {
        std::error_code ec;
        if (!f.empty() && std::filesystem::is_directory(f, ec)) {
            folder = f;
            break;
        }
    }
    // The name carries the date from the session's clock, so exports on the same day are offered
    // the same name.
    return folder / ("Zeiten_" + FormatDateTime("yyyy-mm-dd", session.Clock().Now()) + ".csv");
}
