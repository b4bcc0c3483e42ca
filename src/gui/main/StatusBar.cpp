/*
 * Keeps three permanent labels of the status bar in step with the session: list counts, run mode
 * and ERP data state. Count changes are gathered through FCountPending and a zero-delay timer, so
 * a burst of list signals yields one count. The ERP text is rebuilt directly on text changes and
 * on the document holder's signals. The mode text is set once, in the constructor. The static text
 * builders take a session, so they work without a bar.
 */
#include "gui/main/StatusBar.h"

#include "booking/DataFileLock.h"
#include "booking/ZeProjektBuchung.h"
#include "booking/ZeScan.h"
#include "erp/VordaDocs.h"
#include "erp/VordaLoader.h"
#include "persist/Text.h"
#include "session/Session.h"

#include <QLabel>
#include <QTimer>

namespace {

QLabel* NewLabel(const char* name, const char* accessibleName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(QString::fromUtf8(accessibleName));
    // Plain text, so user names, computer names and error reasons are never read as markup.
    label->setTextFormat(Qt::PlainText);
    // The three parts stand apart without frames.
    label->setContentsMargins(8, 0, 8, 0);
    return label;
}

} // namespace

QString CountOf(long long n, const char* one, const char* many)
{
    // Only n == 1 takes the singular: CountOf(1, "Auftrag", "Aufträge") gives "1 Auftrag", and 0
    // gives "0 Aufträge".
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

TStatusBar::TStatusBar(TzeSession& session, QWidget* parent)
    : QStatusBar(parent), FSession(session), FCounts(NewLabel("lbStatusCounts", "Anzahlen", this)),
      FMode(NewLabel("lbStatusMode", "Betriebsart", this)),
      FErp(NewLabel("lbStatusErp", "ERP-Daten", this))
{
    setObjectName(QStringLiteral("StatusBar"));
    setAccessibleName(QStringLiteral("Statusleiste"));
    // Permanent: a command's result on the left does not hide them.
    addPermanentWidget(FCounts);
    addPermanentWidget(FMode);
    addPermanentWidget(FErp);
    // No signal updates the mode later; it stays as it was at construction.
    FMode->setText(ModeText(FSession));
    connect(&FSession, &TzeSession::ListReset, this, &TStatusBar::CountsLater);
    connect(&FSession, &TzeSession::RecordAppended, this, &TStatusBar::CountsLater);
    connect(&FSession, &TzeSession::RecordChanged, this, &TStatusBar::CountsLater);
    // Sent before the records go: counted once they are gone.
    connect(&FSession, &TzeSession::RecordsAboutToBeRemoved, this, &TStatusBar::CountsLater);
    connect(&FSession, &TzeSession::TextsChanged, this, &TStatusBar::UpdateErp);
    connect(&FSession.Documents(), &TVordaDocsHolder::DocumentsArrived, this,
            &TStatusBar::UpdateErp);
    connect(&FSession.Documents(), &TVordaDocsHolder::LoadFinished, this, &TStatusBar::UpdateErp);
    // Fills the counts and ERP labels at once, without waiting for a first notification.
    UpdateCounts();
    UpdateErp();
}

void TStatusBar::ShowResult(const QString& text)
{
    showMessage(text, ResultTimeoutMs);
}

void TStatusBar::CountsLater()
{
    // While a count is already queued, further notifications just wait for it; e.g. 200
    // RecordChanged signals in one rebuild give one count.
    if (FCountPending)
        return;
    FCountPending = true;
    // Runs once control is back in the event loop; with this as context, the call is dropped if
    // the bar is destroyed first.
    QTimer::singleShot(0, this, &TStatusBar::UpdateCounts);
}

void TStatusBar::UpdateCounts()
{
    // Cleared before counting, so a notification arriving after this queues a fresh count.
    FCountPending = false;
    FCounts->setText(CountsText(FSession));
}

void TStatusBar::UpdateErp()
{
    bool missing = false;
    FErp->setText(ErpText(FSession, &missing));
    // Red and bold on an error; an empty style sheet returns to the default look.
    FErp->setStyleSheet(missing ? QStringLiteral("color: rgb(200, 0, 0); font-weight: bold;")
                                : QString());
}

TListCounts CountLists(const TzeSession& session)
{
    TListCounts counts;
    counts.Scans = session.Scans().Count();
    const TzeProjektBuchungslist& bookings = session.Bookings();
    for (int i = 0; i < bookings.Count(); ++i) {
        const TzeProjektBuchung& b = *bookings[i];
        // A set ExportedAt counts the booking as archived and skips its fault check. E.g. 3
        // exported and 5 open, 1 of them invalid, gives Archived 3, Current 5, Faulty 1.
        if (b.ExportedAt != 0) {
            ++counts.Archived;
            continue;
        }
        ++counts.Current;
        // The boolean adds 0 or 1, so a booking that is both incomplete and invalid counts once.
        counts.Faulty += b.IsIncomplete() || !b.IsValid();
    }
    return counts;
}

QString TStatusBar::CountsText(const TzeSession& session)
{
    const TListCounts counts = CountLists(session);
    return QStringLiteral("Scans: %1 | Projektbuchungen: %2, davon fehlerhaft: %3 | Archiv: %4")
        .arg(counts.Scans)
        .arg(counts.Current)
        .arg(counts.Faulty)
        .arg(counts.Archived);
}

QString TStatusBar::ModeText(const TzeSession& session)
{
    // Any run mode other than rmReadOnly is shown as normal operation.
    if (session.RunMode() != rmReadOnly)
        return QStringLiteral("Normalbetrieb");
    // A lock error takes precedence over any lock holder.
    if (!session.LockError().empty())
        return QStringLiteral("Nur lesen – Daten nicht sperrbar: ") + ToQ(session.LockError());
    const TLockState& lock = session.LockHolder();
    if (!lock.Holder)
        return QStringLiteral("Nur lesen – gesperrt, Inhaber unbekannt");
    const TLockNote& holder = *lock.Holder;
    return QStringLiteral("Nur lesen – gesperrt von %1 am PC %2 seit %3")
        .arg(ToQ(holder.User), ToQ(holder.Computer),
             ToQ(FormatDateTime("dd.mm.yyyy hh:nn", holder.Since)));
}

QString TStatusBar::ErpText(const TzeSession& session, bool* missing)
{
    // Reset first, so every path that does not set it reports no error; a null pointer is allowed.
    if (missing)
        *missing = false;
    const int employees = session.MasterData().PersonalList->Count();
    const QString people =
        QStringLiteral("ERP-Daten: ") + CountOf(employees, "Mitarbeiter", "Mitarbeiter");
    // Loaded documents take precedence over both the loading and the error state.
    if (const TVordaDocList* docs = session.Docs()) {
        const QString text =
            people + QStringLiteral(", ") + CountOf(docs->Count(), "Auftrag", "Aufträge");
        // A table cut short: what it holds is shown, in red, with why.
        const std::string& damage = session.Documents().LoadDamage();
        if (damage.empty())
            return text;
        if (missing)
            *missing = true;
        return text + QStringLiteral(" – ") + ToQ(damage);
    }
    // While loading, no reason is shown, even if one is already known.
    if (session.DocumentsLoading())
        return people + QStringLiteral(", Aufträge werden geladen …");
    // The session's error comes first; the loader's error is used only when the session has none.
    std::string reason = session.DocumentsError();
    if (reason.empty())
        reason = session.Documents().LoadError();
    // No documents, no loading and no reason: only the employee count, not in red.
    if (reason.empty())
        return people;
    if (missing)
        *missing = true;
    // The error text replaces the employee count.
    return QStringLiteral("ERP-Dokumente fehlen: ") + ToQ(reason);
}
