#pragma once

#include <QStatusBar>

#include <string>

class QLabel;
class TzeSession;

// The main window's status bar. On the right, always shown: the counts of
// the lists ("Scans: 117 | Projektbuchungen: 40, davon fehlerhaft: 3 |
// Archiv: 12"), kept current through the session's notifications; the run
// mode, in the read-only mode with who holds the lock since when; and the
// state of the ERP data ("ERP-Daten: 8 Mitarbeiter, 46 Aufträge", or in red
// "ERP-Dokumente fehlen: ..." with the reason). On the left the result of
// the last command, for ResultTimeoutMs.
class TStatusBar final : public QStatusBar
{
    Q_OBJECT
public:
    static constexpr int ResultTimeoutMs = 10000;

    explicit TStatusBar(TzeSession& session, QWidget* parent = nullptr);

    QLabel* Counts() const { return FCounts; }
    QLabel* Mode() const { return FMode; }
    QLabel* Erp() const { return FErp; }

    // The result of a command, shown for ResultTimeoutMs.
    void ShowResult(const QString& text);

    // The texts of the labels from the session (also run at once after
    // every change of a list; tests call it to skip the wait).
    void UpdateCounts();
    void UpdateErp();

    static QString CountsText(const TzeSession& session);
    static QString ModeText(const TzeSession& session);
    // The text and whether it is an error.
    static QString ErpText(const TzeSession& session, bool* missing = nullptr);

private:
    // Many notifications in one go (a rebuild, a delete of many rows)
    // count once, when the event loop is back.
    void CountsLater();

    TzeSession& FSession;
    QLabel* FCounts;
    QLabel* FMode;
    QLabel* FErp;
    bool FCountPending = false;
};

// The numbers the status bar shows.
struct TListCounts
{
    int Scans = 0;
    int Current = 0; // bookings not exported
    int Faulty = 0;  // of those, incomplete or not valid (light red or yellow rows)
    int Archived = 0;
};
TListCounts CountLists(const TzeSession& session);

// "1 Scan", "117 Scans": the number with the word in the right number.
QString CountOf(long long n, const char* one, const char* many);
