#pragma once

#include <QWidget>

#include <filesystem>

class QTextBrowser;

// The manual: the bundled documents (Markdown) in a window of their own
// beside the main window. Links between the documents open in it, links to
// the web in the desktop's browser.
class TManualWindow final : public QWidget
{
    Q_OBJECT
public:
    // Shows file (README.md of the documentation folder).
    explicit TManualWindow(const std::filesystem::path& file, QWidget* parent = nullptr);

    QTextBrowser* Browser() const { return FBrowser; }

private:
    QTextBrowser* FBrowser;
};

// The manual's window of parent, made when there is none yet, showing file,
// raised and active. Answers it.
TManualWindow* ShowManualWindow(const std::filesystem::path& file, QWidget* parent);
