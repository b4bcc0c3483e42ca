/*
 * Builds the German texts the main window shows after its scanner, reorganisation and export
 * commands. Short status-bar lines come back as QString, and longer message texts as std::string
 * with "\r\n" between lines. CountOf pairs each number with the singular or plural word. The
 * clearing and clock-setting results share WalkResult, which splits the scanners that succeeded
 * from those that failed.
 */
#include "gui/main/CommandResults.h"

#include "gui/main/StatusBar.h"
#include "persist/Text.h"
#include "scanner/ScannerReadout.h"

// Example: walked, 12 scans, 2 scanners, 0 fileScans, 30 bookings give "12 Scans aus 2 Scannern
// gelesen, 30 Projektbuchungen".
QString ReadScannersResult(bool walked, int scans, int scanners, int fileScans, int bookings)
{
    QString text = walked
                       ? CountOf(scans, "Scan", "Scans") + QStringLiteral(" aus ") +
                             CountOf(scanners, "Scanner", "Scannern") + QStringLiteral(" gelesen")
                       : QStringLiteral("Scanner nicht ausgelesen");
    // The file part is added only when positive, and it is added even when the walk did not run.
    if (fileScans > 0)
        text += QStringLiteral(", ") + CountOf(fileScans, "Scan", "Scans") +
                QStringLiteral(" aus Dateien");
    return text + QStringLiteral(", ") + CountOf(bookings, "Projektbuchung", "Projektbuchungen");
}

std::string ReadScannersMessage(const std::string& summary, const QString& result)
{
    return summary + "\r\n" + FromQ(result);
}

namespace {

// "Daten aus 2 Scannern gelöscht, 1 Scanner nicht": the scanners that did
// it, then those that refused.
QString WalkResult(const TScannerWalkReport& report, const QString& done, const char* one,
                   const char* many, const QString& tail)
{
    // Scanners that succeeded are the total minus the failed. Example: Scanners 3 and Failed 1
    // give "Daten aus 2 Scannern gelöscht, 1 Scanner nicht".
    QString text = done + CountOf(report.Scanners - report.Failed, one, many) + tail;
    if (report.Failed > 0)
        text += QStringLiteral(", ") + CountOf(report.Failed, "Scanner", "Scanner") +
                QStringLiteral(" nicht");
    return text;
}

} // namespace

QString ClearScannersResult(const TScannerWalkReport& report)
{
    // The library is checked first, so that a missing library is not reported as "no scanner
    // found".
    if (!report.LibraryLoaded)
        return QStringLiteral("Scanner nicht gelöscht: die Scannerbibliothek fehlt");
    if (report.Scanners == 0)
        return QStringLiteral("Kein Scanner gefunden, nichts gelöscht");
    return WalkResult(report, QStringLiteral("Daten aus "), "Scanner", "Scannern",
                      QStringLiteral(" gelöscht"));
}

QString SetScannersTimeResult(const TScannerWalkReport& report)
{
    if (!report.LibraryLoaded)
        return QStringLiteral("Uhrzeit nicht übertragen: die Scannerbibliothek fehlt");
    if (report.Scanners == 0)
        return QStringLiteral("Kein Scanner gefunden, Uhrzeit nicht übertragen");
    // After "an" the plural keeps the form "Scanner", so both word forms are the same.
    return WalkResult(report, QStringLiteral("Uhrzeit an "), "Scanner", "Scanner",
                      QStringLiteral(" übertragen"));
}

QString ReorganizeResult(int replaced, int made, int scans)
{
    // Example: replaced 10, made 8, scans 20 give "Daten reorganisiert: 10 Projektbuchungen
    // verworfen, 8 aus 20 Scans neu gebildet". made is a bare number because its noun follows only
    // after "aus".
    return QStringLiteral("Daten reorganisiert: ") +
           CountOf(replaced, "Projektbuchung", "Projektbuchungen") +
           QStringLiteral(" verworfen, ") + QString::number(made) + QStringLiteral(" aus ") +
           CountOf(scans, "Scan", "Scans") + QStringLiteral(" neu gebildet");
}

QString ExportResult(const std::filesystem::path& file, int lines, int heldBack)
{
    // heldBack is always printed, even when 0.
    return CountOf(lines, "Buchung", "Buchungen") + QStringLiteral(" nach ") + ToQ(file.string()) +
           QStringLiteral(" exportiert, ") + QString::number(heldBack) +
           QStringLiteral(" zurückgehalten");
}

std::string ExportResultMessage(const std::filesystem::path& file, int lines, int heldBack)
{
    // Exactly one line takes the singular verb, and every other count, 0 included, takes the
    // plural.
    std::string text = (lines == 1 ? std::string("1 Buchung wurde")
                                   : std::to_string(lines) + " Buchungen wurden") +
                       " nach \"" + file.string() + "\" exportiert.";
    // The held-back sentence appears only for a positive count. Example: 2 gives "2
    // Projektbuchungen wurden nicht exportiert (…); sie bleiben auf der Seite …".
    if (heldBack > 0)
        text += "\r\n" +
                (heldBack == 1
                     ? std::string("1 Projektbuchung wurde nicht exportiert")
                     : std::to_string(heldBack) + " Projektbuchungen wurden nicht exportiert") +
                " (unvollständig, nicht gültig oder von heute); " +
                (heldBack == 1 ? "sie bleibt" : "sie bleiben") +
                " auf der Seite \"Projektbuchungen\".";
    return text;
}
