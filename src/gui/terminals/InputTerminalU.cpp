/*
 * A dialog for entering manual project bookings: the clerk fills in employee, project, wage type,
 * date, begin, end, booking text and cost centre, and "Übernehmen und Neueingabe" checks them and
 * appends a booking to the list the form owns, shown through TEnteredBookingsModel. "Eingabe
 * abschließen" asks, writes every listed booking with WriteManualBookings, clears list and fields
 * and accepts; CloseForSignal writes them without asking and rejects. Fields are checked when they
 * are left, with FReturningFocus keeping the check of a field that only receives the focus for a
 * moment from running. The model holds a reference to the form's vector, so every append and clear
 * must be wrapped in its Begin/End calls.
 */
#include "gui/terminals/InputTerminalU.h"

#include "booking/MasterData.h"
#include "booking/ProjectCode.h"
#include "booking/ZeProjektBuchung.h"
#include "erp/BookingTexts.h"
#include "erp/ExchangeFiles.h"
#include "gui/common/UserConfiguration.h"
#include "gui/terminals/ProjektwaehlenU.h"
#include "gui/terminals/TerminalFields.h"
#include "gui/widgets/TimeEdit.h"
#include "persist/Log.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <QAbstractTableModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Stored when the booking text field is left empty, and the field's initial text.
const char* const DefaultBookingText = "manuelle Buchung";
// The initial wage type; a typed wage type is left-padded with zeros to three characters before it
// is stored.
const char* const DefaultWageType = "001";

// The time typed into a time field; 0 for an empty field or a text that is
// no time, which the checks refuse like midnight.
TDateTime FieldTime(const TTimeEdit& field)
{
    const QTime time = field.time();
    if (!field.HoldsTime() || !time.isValid())
        return 0;
    // The seconds are kept as typed, e.g. 07:30:15 becomes EncodeTime(7, 30, 15).
    return EncodeTime(time.hour(), time.minute(), time.second());
}

std::string WriteQuestion(size_t count)
{
    // One booking gets the singular; 3 gives "Sollen die 3 erfassten Buchungen jetzt geschrieben
    // werden?". BitBtn2Click asks only when the count is above 0.
    if (count == 1)
        return "Soll die erfasste Buchung jetzt geschrieben werden?";
    return "Sollen die " + std::to_string(count) + " erfassten Buchungen jetzt geschrieben werden?";
}

std::string WrittenMessage(size_t count)
{
    // Singular for one booking, otherwise e.g. "3 Buchungen wurden geschrieben.".
    if (count == 1)
        return "1 Buchung wurde geschrieben.";
    return std::to_string(count) + " Buchungen wurden geschrieben.";
}

} // namespace

// The rows of the window's list: per booking the employee, the date, begin,
// end and project, each as the bookings view shows it (every cell "wird
// geladen..." while the documents load). The form owns the bookings.
class TEnteredBookingsModel final : public QAbstractTableModel
{
public:
    // Holds references only: the session for the text context and the form's vector, which must
    // outlive the model.
    TEnteredBookingsModel(TzeSession& session,
                          const std::vector<std::unique_ptr<TzeProjektBuchung>>& bookings)
        : FSession(session), FBookings(bookings)
    {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list: only the invisible root has rows, one per booking.
        return parent.isValid() ? 0 : static_cast<int>(FBookings.size());
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(std::size(Columns));
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        // The cell text comes from BuchTreeGetText for the bookings view's column mapped through
        // Columns, e.g. this model's column 1 ("Datum") reads view column 2.
        return ToQ(BuchTreeGetText(FBookings[static_cast<size_t>(index.row())].get(),
                                   Columns[index.column()].ViewColumn,
                                   FSession.BookingTextContext()));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only horizontal captions of existing columns are given; everything else gets an empty
        // QVariant.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= columnCount())
            return {};
        return QString::fromUtf8(Columns[section].Caption);
    }

    void BeginAppend()
    {
        // The new row is the current size, so this must run before push_back and EndAppend after
        // it.
        const int row = static_cast<int>(FBookings.size());
        beginInsertRows({}, row, row);
    }
    void EndAppend() { endInsertRows(); }
    // Clearing resets the whole model instead of removing rows one by one.
    void BeginClear() { beginResetModel(); }
    void EndClear() { endResetModel(); }
    void TextsChanged()
    {
        // Every cell is reported changed; an empty list emits nothing, as index(-1, ...) would be
        // invalid.
        if (!FBookings.empty())
            emit dataChanged(index(0, 0),
                             index(static_cast<int>(FBookings.size()) - 1, columnCount() - 1));
    }

private:
    // The bookings view's columns shown, in this order.
    struct TColumn
    {
        const char* Caption;
        int ViewColumn;
    };
    // The project is shown last although it is view column 1.
    static constexpr TColumn Columns[] = {
        {"Mitarbeiter", 0}, {"Datum", 2}, {"Beginn", 3}, {"Ende", 4}, {"Projekt", 1}};

    TzeSession& FSession;
    const std::vector<std::unique_ptr<TzeProjektBuchung>>& FBookings;
};

TInputTerminalForm::TInputTerminalForm(TzeSession& session, IUserDialogs& ui, QWidget* parent)
    : QDialog(parent), FSession(session), FUi(ui),
      FModel(std::make_unique<TEnteredBookingsModel>(session, FBookings))
{
    setObjectName(QStringLiteral("TInputTerminalForm"));
    setWindowTitle(QStringLiteral("Quarnel – Eingabeterminal"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(670, 480);
    KeepWindowSize(*this, objectName());

    Tree = new QTreeView(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setAccessibleName(QStringLiteral("Erfasste Buchungen"));
    Tree->header()->setStretchLastSection(true);
    Tree->setRootIsDecorated(false);
    Tree->setUniformRowHeights(true);
    // The list cannot be edited; it changes only through the buttons.
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setModel(FModel.get());
    Tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);

    auto* Label1 = new QLabel(QStringLiteral("Mitarbeiter"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new TTerminalComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    LabelField(Label1, ComboBox1);

    auto* Label2 = new QLabel(QStringLiteral("Projekt"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edProjektName = new QLineEdit(this);
    edProjektName->setObjectName(QStringLiteral("edProjektName"));
    edProjektName->setToolTip(QStringLiteral("Geben Sie die Projekt oder Auftragsnummer ein"));
    LabelField(Label2, edProjektName);
    BitBtn4 = new QPushButton(QStringLiteral("Projekt ..."), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));

    lbLohnart = new QLabel(QStringLiteral("Lohnart"), this);
    lbLohnart->setObjectName(QStringLiteral("lbLohnart"));
    // The wage-type field starts at "001"; when LohnartErfassen hides it, that value is still used
    // for every booking.
    edLohnart = new QLineEdit(QString::fromLatin1(DefaultWageType), this);
    edLohnart->setObjectName(QStringLiteral("edLohnart"));
    // Wide enough for five digits plus a margin.
    edLohnart->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    LabelField(lbLohnart, edLohnart);

    auto* Label3 = new QLabel(QStringLiteral("Datum"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    DateEdit1 = new TDateField(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setCalendarPopup(true);
    DateEdit1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateEdit1->setToolTip(QStringLiteral("Datum der Tätigkeit"));
    LabelField(Label3, DateEdit1);

    auto* Label4 = new QLabel(QStringLiteral("Beginn"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    edStart = new TTimeEdit(TTimeEdit::TSeconds::WhenSet, this);
    // An empty begin or end is allowed in the field; FieldTime returns 0 for it and BitBtn1Click
    // refuses it.
    edStart->SetEmptyAllowed(true);
    edStart->setObjectName(QStringLiteral("edStart"));
    edStart->setToolTip(QStringLiteral("Uhrzeit des Tätigkeitsbeginns"));
    LabelField(Label4, edStart);

    auto* Label5 = new QLabel(QStringLiteral("Ende"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    edStop = new TTimeEdit(TTimeEdit::TSeconds::WhenSet, this);
    edStop->SetEmptyAllowed(true);
    edStop->setObjectName(QStringLiteral("edStop"));
    edStop->setToolTip(QStringLiteral("Uhrzeit des Tätigkeitsendes"));
    LabelField(Label5, edStop);

    lbBuchungstext = new QLabel(QStringLiteral("Buchungstext"), this);
    lbBuchungstext->setObjectName(QStringLiteral("lbBuchungstext"));
    edBuchungsText = new QLineEdit(QString::fromUtf8(DefaultBookingText), this);
    edBuchungsText->setObjectName(QStringLiteral("edBuchungsText"));
    edBuchungsText->setToolTip(QStringLiteral("Hier können Sie einen Buchungstext eingeben"));
    LabelField(lbBuchungstext, edBuchungsText);

    lbKostenstelle = new QLabel(QStringLiteral("Kostenstelle"), this);
    lbKostenstelle->setObjectName(QStringLiteral("lbKostenstelle"));
    edKostenstelle = new TTerminalComboBox(this);
    edKostenstelle->setObjectName(QStringLiteral("edKostenstelle"));
    LabelField(lbKostenstelle, edKostenstelle);

    BitBtn1 = new QPushButton(QStringLiteral("Übernehmen und Neueingabe"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, Return in a field appends the booking.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("Eingabe abschließen"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                              QStringLiteral("Schließen"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));

    auto* fields = new QGridLayout;
    fields->setColumnStretch(1, 1);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(ComboBox1, 0, 1);
    auto* projectRow = new QHBoxLayout;
    projectRow->addWidget(BitBtn4);
    projectRow->addWidget(edProjektName, 1);
    projectRow->addWidget(lbLohnart);
    projectRow->addWidget(edLohnart);
    fields->addWidget(Label2, 1, 0);
    fields->addLayout(projectRow, 1, 1);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(DateEdit1);
    timeRow->addSpacing(12);
    timeRow->addWidget(Label4);
    timeRow->addWidget(edStart);
    timeRow->addSpacing(12);
    timeRow->addWidget(Label5);
    timeRow->addWidget(edStop);
    timeRow->addStretch(1);
    fields->addWidget(Label3, 2, 0);
    fields->addLayout(timeRow, 2, 1);
    fields->addWidget(lbBuchungstext, 3, 0);
    fields->addWidget(edBuchungsText, 3, 1);
    fields->addWidget(lbKostenstelle, 4, 0);
    fields->addWidget(edKostenstelle, 4, 1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(BitBtn1);
    buttonRow->addWidget(BitBtn2);
    buttonRow->addStretch(1);
    buttonRow->addWidget(BitBtn3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Tree, 1);
    layout->addLayout(fields);
    layout->addLayout(buttonRow);

    // Tab runs through the entry fields and the three buttons first, then the list, the project
    // chooser and last the cost centre.
    QWidget* tabOrder[] = {ComboBox1, edProjektName,  edLohnart,     DateEdit1, edStart,
                           edStop,    edBuchungsText, BitBtn1,       BitBtn2,   BitBtn3,
                           Tree,      BitBtn4,        edKostenstelle};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(BitBtn1, &QPushButton::clicked, this, &TInputTerminalForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TInputTerminalForm::BitBtn2Click);
    // Closing rejects the dialog without writing the listed bookings.
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &TInputTerminalForm::BitBtn4Click);
    // Each check runs when its field is left and can send the focus back to it.
    OnFieldExit(ComboBox1, [this] { ComboBox1Exit(); });
    OnFieldExit(edProjektName, [this] { edProjektNameExit(); });
    OnFieldExit(edKostenstelle, [this] { edKostenstelleExit(); });
    // The texts shown may change with the session's texts, so all cells are refreshed.
    connect(&FSession, &TzeSession::TextsChanged, this, [this] { FModel->TextsChanged(); });

    FormCreate();
    ComboBox1->setFocus();
}

TInputTerminalForm::~TInputTerminalForm()
{
    // The view must let go of the model before the model goes.
    Tree->setModel(nullptr);
}

void TInputTerminalForm::FormCreate()
{
    const TzeMasterData& master = FSession.MasterData();
    ComboBox1->SetItems(master.PersonalNames());
    CompleteEmployees(*ComboBox1, master);
    edKostenstelle->SetItems(master.CostCentreNames());
    // The date starts as today by the session's clock.
    DateEdit1->setDate(ToQDateTime(FSession.Clock().Now()).date());
    const TzeSettings& settings = FSession.Settings();
    // Hidden fields are still read by BitBtn1Click: a hidden wage type stays at its text, a hidden
    // cost centre gives the combo box's text.
    edLohnart->setVisible(settings.LohnartErfassen);
    lbLohnart->setVisible(settings.LohnartErfassen);
    edKostenstelle->setVisible(settings.KostenstelleErfassen);
    lbKostenstelle->setVisible(settings.KostenstelleErfassen);
    edBuchungsText->setVisible(settings.BuchungstextErfassen);
    lbBuchungstext->setVisible(settings.BuchungstextErfassen);
}

void TInputTerminalForm::ReturnTo(QWidget* field)
{
    // The field that takes the focus now loses it again at once: its check
    // must not run (two refused fields would hand the focus back and forth).
    FReturningFocus = true;
    // The flag is set only while the focus moves, so a check run by losing the focus during the
    // move is skipped.
    SelectField(field);
    FReturningFocus = false;
}

void TInputTerminalForm::ComboBox1Exit()
{
    // A refused employee sends the focus back; a check skipped while the focus returns elsewhere
    // does nothing.
    if (!FReturningFocus && !CheckEmployeeField(*ComboBox1, FSession.MasterData(), FUi))
        ReturnTo(ComboBox1);
}

void TInputTerminalForm::edProjektNameExit()
{
    const std::string text = FromQ(edProjektName->text());
    // An empty project is not checked on leaving; BitBtn1Click checks the project again before
    // appending.
    if (FReturningFocus || text.empty())
        return;
    // CheckProject returns an empty string for a project fitting the settings' number format and
    // otherwise the message shown.
    const std::string error = CheckProject(text, FSession.Settings().ProjectNumberFormat);
    if (!error.empty()) {
        ShowWarning(FUi, error);
        ReturnTo(edProjektName);
    }
}

void TInputTerminalForm::edKostenstelleExit()
{
    // The typed cost centre is looked up in the master data's KostenstellenList; a refused one
    // sends the focus back.
    if (!FReturningFocus && !CheckKstField(*edKostenstelle, edKostenstelle->Text(),
                                           *FSession.MasterData().KostenstellenList, FUi,
                                           "Die angegebene Kostenstelle ist nicht vorhanden!"))
        ReturnTo(edKostenstelle);
}

void TInputTerminalForm::BitBtn4Click()
{
    const TVordaDocList* docs = FSession.Docs();
    // Without loaded documents the button does nothing.
    if (!docs)
        return;
    TProjektwaehlenform chooser(*docs, this);
    std::string project = FromQ(edProjektName->text());
    // Choose starts from the field's text and changes project only when it returns true; otherwise
    // the field keeps its text.
    if (chooser.Choose(project))
        edProjektName->setText(ToQ(project));
}

void TInputTerminalForm::BitBtn1Click()
{
    // Checks run in order employee, project, begin, end, then begin against end; the first failing
    // one shows its message, sends the focus back and nothing is appended.
    const TzeMasterData& master = FSession.MasterData();
    const int employee = master.IndexOfPersonalName(ComboBox1->Text());
    // A negative index means the typed name is not in the master data's personal names.
    if (employee < 0) {
        ShowError(FUi, "Bitte geben Sie eine gültige Personalnummer ein oder wählen aus der Liste");
        ReturnTo(ComboBox1);
        return;
    }
    const std::string project = FromQ(edProjektName->text());
    const std::string error = CheckProject(project, FSession.Settings().ProjectNumberFormat);
    if (!error.empty()) {
        ShowError(FUi, error);
        ReturnTo(edProjektName);
        return;
    }
    const TDateTime start = FieldTime(*edStart);
    // 0 stands for an empty field, a text that is no time, and midnight alike, so 00:00:00 can
    // never be a begin or an end.
    if (start <= 0) {
        ShowError(FUi, "Bitte geben Sie eine gültige Uhrzeit bei Beginn ein!");
        ReturnTo(edStart);
        return;
    }
    const TDateTime stop = FieldTime(*edStop);
    if (stop <= 0) {
        ShowError(FUi, "Bitte geben Sie eine gültige Uhrzeit bei Ende ein!");
        ReturnTo(edStop);
        return;
    }
    // Equal times are refused too, e.g. 08:00 to 08:00; this message is shown through Message with
    // a Cancel button.
    if (start >= stop) {
        FUi.Message(TMsgType::Error, "Die Endezeit kann nicht kleiner sein als die Startzeit!",
                    TMsgButtons::Cancel);
        ReturnTo(edStop);
        return;
    }

    const TDateTime date = FromQDate(DateEdit1->date());
    // Begin and end lie on the same date, so with the check above a booking cannot cross midnight.
    const TDateTime begin = date + TimeOf(start);
    const TDateTime end = date + TimeOf(stop);
    std::string text = FromQ(edBuchungsText->text());
    if (text.empty())
        text = DefaultBookingText;
    QString wageType = edLohnart->text();
    // "1" becomes "001" and "12" becomes "012"; longer texts are kept, and the field shows the
    // padded value.
    while (wageType.size() < 3)
        wageType.prepend(QLatin1Char('0'));
    edLohnart->setText(wageType);

    // The employee's number comes from PersonalList at the index found above; project and wage
    // type are joined by "$", e.g. "4711$001".
    auto booking = std::make_unique<TzeProjektBuchung>(
        master.PersonalList->Entries[static_cast<size_t>(employee)].Nr, ManualScannerId,
        project + "$" + FromQ(wageType), begin, begin, end, text, edKostenstelle->Text());
    // The model must learn of the row before and after it exists in the vector.
    FModel->BeginAppend();
    FBookings.push_back(std::move(booking));
    FModel->EndAppend();
    Tree->scrollToBottom();

    // Employee and date stay for the next entry and the begin takes the previous end: after 08:00
    // to 10:30 the begin shows 10:30.
    edProjektName->clear();
    edStart->setTime(ToQDateTime(stop).time());
    edStop->clear();
    edProjektName->setFocus();
}

void TInputTerminalForm::BitBtn2Click()
{
    std::vector<TzeProjektBuchung*> bookings;
    for (const auto& booking : FBookings)
        bookings.push_back(booking.get());
    const size_t count = bookings.size();
    // Answering anything but Yes leaves list and dialog open; with an empty list no question is
    // asked.
    if (count > 0 && FUi.Message(TMsgType::Confirmation, WriteQuestion(count),
                                 TMsgButtons::YesNo) != TMsgResult::Yes)
        return;
    // Runs for an empty list too, with an empty vector, and the dialog is then accepted.
    WriteManualBookings(FSession.Dir(), bookings, FSession.Clock());
    if (count > 0)
        ShowInformation(FUi, WrittenMessage(count));
    FModel->BeginClear();
    FBookings.clear();
    FModel->EndClear();

    // The fields are reset as for a new session: no employee, wage type "001", today's date and
    // the begin at the current time.
    ComboBox1->SetText({});
    edProjektName->clear();
    edLohnart->setText(QString::fromLatin1(DefaultWageType));
    const TDateTime now = FSession.Clock().Now();
    DateEdit1->setDate(ToQDateTime(now).date());
    edStart->setTime(ToQDateTime(now).time());
    edStop->clear();
    ComboBox1->setFocus();
    accept();
}

void TInputTerminalForm::CloseForSignal()
{
    // The clerk listed these to have them written; the end of the desktop
    // session is no decision to drop them.
    if (!FBookings.empty()) {
        std::vector<TzeProjektBuchung*> bookings;
        for (const auto& booking : FBookings)
            bookings.push_back(booking.get());
        // A failing write is only logged; the list is dropped either way and the dialog rejected.
        try {
            WriteManualBookings(FSession.Dir(), bookings, FSession.Clock());
            Log("Eingabeterminal beim Beenden: " + std::to_string(bookings.size()) +
                    " Buchungen geschrieben",
                ltInfo);
        } catch (const std::exception& e) {
            Log(std::string("Eingabeterminal beim Beenden: Buchungen nicht geschrieben: ") +
                    e.what(),
                ltInfo);
        }
        FModel->BeginClear();
        FBookings.clear();
        FModel->EndClear();
    }
    reject();
}

void TInputTerminalForm::keyPressEvent(QKeyEvent* event)
{
    // The close button is no cancel button: Escape leaves the window open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
