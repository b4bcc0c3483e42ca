#pragma once

#include "persist/UserDialogs.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;
class TEnteredBookingsModel;
class TTerminalComboBox;
class TDateField;
class TTimeEdit;
class TzeProjektBuchung;
class TzeSession;

// The input terminal (run mode /I): bookings typed in by hand collect in the
// window's list; "Eingabe abschließen" writes them as one manual bookings
// file into the exchange directory, from where the main window takes them
// over. The window never touches the session's lists; it reads the master
// data, the documents and the settings.
//
// Run modally again and again: "Eingabe abschließen" closes it with the OK
// result after writing, the close button and the window frame with the
// cancel result, which ends the run (bookings still listed are discarded).
// Every message box goes through ui.
class TInputTerminalForm final : public QDialog
{
    Q_OBJECT
public:
    TInputTerminalForm(TzeSession& session, IUserDialogs& ui, QWidget* parent = nullptr);
    ~TInputTerminalForm() override;

    // The bookings entered since the last "Eingabe abschließen", in order.
    const std::vector<std::unique_ptr<TzeProjektBuchung>>& Bookings() const { return FBookings; }

    // Ends the terminal without a question (a signal, the end of the
    // desktop session): the listed bookings are written as "Eingabe
    // abschließen" writes them, then the window closes as its close button
    // closes it.
    void CloseForSignal();

    // "Übernehmen und Neueingabe": checks the fields and lists one booking.
    void BitBtn1Click();
    // "Eingabe abschließen": writes the listed bookings and starts over.
    // With bookings listed it asks first and tells how many were written.
    void BitBtn2Click();
    // "Projekt ...": the project chooser, while documents are there.
    void BitBtn4Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    // After a refused field: the focus back in it, its text selected.
    void ReturnTo(QWidget* field);
    void ComboBox1Exit();
    void edProjektNameExit();
    void edKostenstelleExit();

    TzeSession& FSession;
    IUserDialogs& FUi;
    // Every message box of the terminal names it in its title.
    TDialogCommand FDialogCommand{FUi, "Eingabeterminal"};
    std::vector<std::unique_ptr<TzeProjektBuchung>> FBookings;
    std::unique_ptr<TEnteredBookingsModel> FModel;
    bool FReturningFocus = false;

    TTerminalComboBox* ComboBox1 = nullptr;
    QLineEdit* edProjektName = nullptr;
    QLineEdit* edLohnart = nullptr;
    TDateField* DateEdit1 = nullptr;
    TTimeEdit* edStart = nullptr;
    TTimeEdit* edStop = nullptr;
    QLineEdit* edBuchungsText = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QTreeView* Tree = nullptr;
    QPushButton* BitBtn4 = nullptr;
    TTerminalComboBox* edKostenstelle = nullptr;
    QLabel* lbLohnart = nullptr;
    QLabel* lbBuchungstext = nullptr;
    QLabel* lbKostenstelle = nullptr;
};
