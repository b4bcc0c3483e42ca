#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

// The program's version as four numbers joined by points
// (major.minor.release.build), from the project's version.
std::string FileVersionText();
// The date this program was built, in the short date form of the user's
// locale (the raw text when it cannot be read).
std::string BuildDateText();

// The info window: product, version, build date and the installation with
// the reason it was chosen, closed with "OK".
// Fixed size, centred on the screen.
class TAboutBox final : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProductName() const { return FProductName; }
    QLabel* Version() const { return FVersion; }
    QLabel* BuildDate() const { return FBuildDate; }
    QPushButton* OKButton() const { return FOKButton; }

private:
    QLabel* FProductName = nullptr;
    QLabel* FVersion = nullptr;
    QLabel* FBuildDate = nullptr;
    QPushButton* FOKButton = nullptr;
};
