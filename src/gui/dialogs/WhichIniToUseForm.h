#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

// The choice of the INI file to take over as Quarnel.ini: a fixed-size
// dialog centred on the screen with the bold explanation Label1, the list
// ListBox1 of the files under Label2 and the one button BitBtn1 (OK). The
// first file is selected when the dialog opens, so OK always names one;
// closing the dialog by its frame is no choice.
class TwhichIniToUseForm final : public QDialog
{
    Q_OBJECT
public:
    TwhichIniToUseForm(const std::string& caption, const std::string& text,
                       const std::string& listLabel, const std::vector<std::string>& names,
                       QWidget* parent = nullptr);

    // The index of the chosen name after OK, else -1.
    int Chosen() const;

    QLabel* Label1() const { return FLabel1; }
    QLabel* Label2() const { return FLabel2; }
    QListWidget* ListBox1() const { return FListBox1; }
    QPushButton* BitBtn1() const { return FBitBtn1; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* FLabel1 = nullptr;
    QLabel* FLabel2 = nullptr;
    QListWidget* FListBox1 = nullptr;
    QPushButton* FBitBtn1 = nullptr;
};
