#include "gui/terminals/InputTerminalU.h"

#include "booking/MasterData.h"
#include "booking/ProjectCode.h"
#include "booking/ZeProjektBuchung.h"
#include "erp/BookingTexts.h"
#include "erp/ExchangeFiles.h"
#include "gui/terminals/ProjektwaehlenU.h"
#include "gui/terminals/TerminalFields.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"
#include "session/Session.h"

#include <QAbstractListModel>
#include <QDateEdit>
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

const char* const DefaultBookingText = "manuelle Buchung";
const char* const DefaultWageType = "001";

} // namespace

// The rows of the window's list: each the text the bookings view shows for
// its booking when no column is meant (the employee, or "wird geladen..."
// while the documents load). The form owns the bookings.
class TEnteredBookingsModel final : public QAbstractListModel
{
public:
    TEnteredBookingsModel(TzeSession& session,
                          const std::vector<std::unique_ptr<TzeProjektBuchung>>& bookings)
        : FSession(session), FBookings(bookings)
    {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(FBookings.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return {};
        return ToQ(BuchTreeGetText(FBookings[static_cast<size_t>(index.row())].get(), -1,
                                   FSession.BookingTextContext()));
    }

    void BeginAppend()
    {
        const int row = static_cast<int>(FBookings.size());
        beginInsertRows({}, row, row);
    }
    void EndAppend() { endInsertRows(); }
    void BeginClear() { beginResetModel(); }
    void EndClear() { endResetModel(); }
    void TextsChanged()
    {
        if (!FBookings.empty())
            emit dataChanged(index(0), index(static_cast<int>(FBookings.size()) - 1));
    }

private:
    TzeSession& FSession;
    const std::vector<std::unique_ptr<TzeProjektBuchung>>& FBookings;
};

TInputTerminalForm::TInputTerminalForm(TzeSession& session, IUserDialogs& ui, QWidget* parent)
    : QDialog(parent), FSession(session), FUi(ui),
      FModel(std::make_unique<TEnteredBookingsModel>(session, FBookings))
{
    setObjectName(QStringLiteral("TInputTerminalForm"));
    setWindowTitle(QStringLiteral("InputTerminalForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(670, 480);

    Tree = new QTreeView(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setAccessibleName(QStringLiteral("Erfasste Buchungen"));
    Tree->setHeaderHidden(true);
    Tree->setRootIsDecorated(false);
    Tree->setUniformRowHeights(true);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setModel(FModel.get());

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
    edLohnart = new QLineEdit(QString::fromLatin1(DefaultWageType), this);
    edLohnart->setObjectName(QStringLiteral("edLohnart"));
    edLohnart->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    LabelField(lbLohnart, edLohnart);

    auto* Label3 = new QLabel(QStringLiteral("Datum"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    DateEdit1 = new QDateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setCalendarPopup(true);
    DateEdit1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateEdit1->setToolTip(QStringLiteral("Datum der Tätigkeit"));
    LabelField(Label3, DateEdit1);

    auto* Label4 = new QLabel(QStringLiteral("Beginn"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    edStart = new TTimeField(this);
    edStart->setObjectName(QStringLiteral("edStart"));
    edStart->setToolTip(QStringLiteral("Uhrzeit des Tätigkeitsbeginns"));
    LabelField(Label4, edStart);

    auto* Label5 = new QLabel(QStringLiteral("Ende"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    edStop = new TTimeField(this);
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

    QWidget* tabOrder[] = {ComboBox1, edProjektName,  edLohnart,     DateEdit1, edStart,
                           edStop,    edBuchungsText, BitBtn1,       BitBtn2,   BitBtn3,
                           Tree,      BitBtn4,        edKostenstelle};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(BitBtn1, &QPushButton::clicked, this, &TInputTerminalForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TInputTerminalForm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn4, &QPushButton::clicked, this, &TInputTerminalForm::BitBtn4Click);
    OnFieldExit(ComboBox1, [this] { ComboBox1Exit(); });
    OnFieldExit(edProjektName, [this] { edProjektNameExit(); });
    OnFieldExit(edKostenstelle, [this] { edKostenstelleExit(); });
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
    edKostenstelle->SetItems(master.CostCentreNames());
    DateEdit1->setDate(ToQDateTime(FSession.Clock().Now()).date());
    const TzeSettings& settings = FSession.Settings();
    edLohnart->setVisible(settings.LohnartErfassen);
    lbLohnart->setVisible(settings.LohnartErfassen);
    edKostenstelle->setVisible(settings.KostenstelleErfassen);
    lbKostenstelle->setVisible(settings.KostenstelleErfassen);
    edBuchungsText->setVisible(settings.BuchungstextErfassen);
    lbBuchungstext->setVisible(settings.BuchungstextErfassen);
}

void TInputTerminalForm::ComboBox1Exit()
{
    CheckEmployeeField(*ComboBox1, FSession.MasterData(), FUi);
}

void TInputTerminalForm::edProjektNameExit()
{
    const std::string text = FromQ(edProjektName->text());
    if (text.empty())
        return;
    const std::string error = CheckProject(text, FSession.Settings().ProjectNumberFormat);
    if (!error.empty())
        ShowWarning(FUi, error);
}

void TInputTerminalForm::edKostenstelleExit()
{
    CheckKstField(*edKostenstelle, edKostenstelle->Text(), *FSession.MasterData().KostenstellenList,
                  FUi, "Die angegebene Kostenstelle ist nicht vorhanden!");
}

void TInputTerminalForm::BitBtn4Click()
{
    const TVordaDocList* docs = FSession.Docs();
    if (!docs)
        return;
    TProjektwaehlenform chooser(*docs, this);
    std::string project = FromQ(edProjektName->text());
    if (chooser.Choose(project))
        edProjektName->setText(ToQ(project));
}

void TInputTerminalForm::BitBtn1Click()
{
    const TzeMasterData& master = FSession.MasterData();
    const int employee = master.IndexOfPersonalName(ComboBox1->Text());
    if (employee < 0) {
        ShowError(FUi, "Bitte geben Sie eine gültige Personalnummer ein oder wählen aus der Liste");
        ComboBox1->setFocus();
        return;
    }
    const std::string project = FromQ(edProjektName->text());
    const std::string error = CheckProject(project, FSession.Settings().ProjectNumberFormat);
    if (!error.empty()) {
        ShowError(FUi, error);
        edProjektName->setFocus();
        return;
    }
    const TDateTime start = edStart->Time();
    if (start <= 0) {
        ShowError(FUi, "Bitte geben Sie eine gültige Uhrzeit bei Beginn ein!");
        edStart->setFocus();
        return;
    }
    const TDateTime stop = edStop->Time();
    if (stop <= 0) {
        ShowError(FUi, "Bitte geben Sie eine gültige Uhrzeit bei Ende ein!");
        edStop->setFocus();
        return;
    }
    if (start >= stop) {
        FUi.Message(TMsgType::Error, "Die Endezeit kann nicht kleiner sein als die Startzeit!",
                    TMsgButtons::Cancel);
        return;
    }

    const TDateTime date = FromQDate(DateEdit1->date());
    const TDateTime begin = date + TimeOf(start);
    const TDateTime end = date + TimeOf(stop);
    std::string text = FromQ(edBuchungsText->text());
    if (text.empty())
        text = DefaultBookingText;
    QString wageType = edLohnart->text();
    while (wageType.size() < 3)
        wageType.prepend(QLatin1Char('0'));
    edLohnart->setText(wageType);

    auto booking = std::make_unique<TzeProjektBuchung>(
        master.PersonalList->Entries[static_cast<size_t>(employee)].Nr, ManualScannerId,
        project + "$" + FromQ(wageType), begin, begin, end, text, edKostenstelle->Text());
    FModel->BeginAppend();
    FBookings.push_back(std::move(booking));
    FModel->EndAppend();
    Tree->scrollToBottom();

    edProjektName->clear();
    edStart->SetTime(stop);
    edStop->clear();
    edProjektName->setFocus();
}

void TInputTerminalForm::BitBtn2Click()
{
    std::vector<TzeProjektBuchung*> bookings;
    for (const auto& booking : FBookings)
        bookings.push_back(booking.get());
    WriteManualBookings(FSession.Dir(), bookings, FSession.Clock());
    FModel->BeginClear();
    FBookings.clear();
    FModel->EndClear();

    ComboBox1->SetText({});
    edProjektName->clear();
    edLohnart->setText(QString::fromLatin1(DefaultWageType));
    const TDateTime now = FSession.Clock().Now();
    DateEdit1->setDate(ToQDateTime(now).date());
    edStart->SetTime(now);
    edStop->clear();
    ComboBox1->setFocus();
    accept();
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
