/*
 * Shows the bundled Markdown manual in its own top-level window. ShowManualWindow reuses the
 * parent's direct child TManualWindow when one exists, and only raises and activates it. The
 * reused window is not reloaded with the given file. Closing the window deletes it, so the next
 * call builds a fresh one.
 */
#include "gui/dialogs/ManualWindow.h"

#include "gui/common/UserConfiguration.h"
#include "persist/Text.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TManualWindow::TManualWindow(const std::filesystem::path& file, QWidget* parent)
    : QWidget(parent, Qt::Window), FBrowser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("TManualWindow"));
    setWindowTitle(QStringLiteral("Quarnel – Handbuch"));
    setAttribute(Qt::WA_DeleteOnClose);
    FBrowser->setObjectName(QStringLiteral("ManualText"));
    FBrowser->setAccessibleName(QStringLiteral("Handbuch"));
    FBrowser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBrowser);
    // The documents link each other and their pictures relative to their
    // own folders.
    FBrowser->setSource(QUrl::fromLocalFile(ToQ(file.string())), QTextDocument::MarkdownResource);
    resize(900, 700);
    KeepWindowSize(*this, objectName());
}

TManualWindow* ShowManualWindow(const std::filesystem::path& file, QWidget* parent)
{
    auto* window =
        parent ? parent->findChild<TManualWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window)
        window = new TManualWindow(file, parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
