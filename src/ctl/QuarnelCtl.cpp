/*
 * Parses the quarnelctl command line, prints its help pages and runs one command chosen from a
 * fixed table. RunQuarnelCtl splits the arguments into a command name, options and positional
 * arguments. It answers --version and --help early, checks each option against the chosen command
 * while copying it into a TContext, and checks the number of arguments. Only then does it look up
 * the installation. RunCommand prepares the dialogs, log and object streams, calls the command's
 * function and turns exceptions and printed errors into the exit code.
 */
#include "ctl/QuarnelCtl.h"

#include "booking/DomainData.h"
#include "ctl/CtlCommands.h"
#include "ctl/TableOutput.h"
#include "persist/Errors.h"
#include "persist/Log.h"
#include "persist/NoxStreams.h"

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

// One row of the option table. The same record drives parsing (the names, and whether a value
// follows) and the option lines of both help pages.
struct TOptionSpec
{
    // The long form with two dashes. ApplyOptions, GlobalOptions and the command tables all use
    // this spelling.
    const char* Name;
    const char* Short; // or null
    const char* Value; // the value's name, or null for a switch
    // Printed after the padded names column on the help pages.
    const char* Help;
};

// Every option the tool knows, for all commands at once. Whether a command accepts one is decided
// later by that command's Options list, so parsing can succeed for an option that ApplyOptions
// then refuses, e.g. --year given to export. Each name in GlobalOptions and in a command's Options
// list must have a row here, because both help printers dereference FindOption's result without a
// null check.
const TOptionSpec OptionSpecs[] = {
    {"--dir", "-d", "DIR",
     "das Installationsverzeichnis (sonst QUARNEL_DIR, das Verzeichnis des Programms, die "
     "Benutzereinstellung, die Einstellung des Computers)"},
    {"--quiet", "-q", nullptr, "nur Fehler ausgeben (für cron: Post nur bei Fehlern)"},
    {"--help", "-h", nullptr, "diese Hilfe"},
    {"--version", nullptr, nullptr, "Version und Lizenz"},
    {"--yes", "-y", nullptr, "die Rückfrage bestätigen"},
    {"--all", nullptr, nullptr, "alle Scans, nicht nur \"Code 128\""},
    {"--format", nullptr, "FORMAT", "Ausgabeformat: text, csv oder json"},
    {"--delimiter", nullptr, "ZEICHEN",
     "Trennzeichen für csv, z. B. ';' für deutsch eingestellte Tabellenkalkulationen"},
    {"--from", nullptr, "DATUM", "nur ab diesem Tag (TT.MM.JJJJ oder JJJJ-MM-TT)"},
    {"--to", nullptr, "DATUM", "nur bis zu diesem Tag"},
    {"--employee", nullptr, "MA", "nur dieser Mitarbeiter (Personalnummer oder Name)"},
    {"--project", nullptr, "CODE", "nur Projekte, deren Code so beginnt"},
    {"--dry-run", "-n", nullptr, "nur zeigen, was geschähe: nichts schreiben, nichts markieren"},
    {"--clear", nullptr, nullptr, "danach die Scanner löschen, deren Scans gespeichert sind"},
    {"--append", nullptr, nullptr,
     "eine vorhandene Exportdatei behalten und die neuen Zeilen anhängen"},
    {"--replace", nullptr, nullptr,
     "eine vorhandene Exportdatei ersetzen (sie bleibt im Archiv erhalten)"},
    {"--arbzg", nullptr, nullptr, "Pausen und Ruhezeiten nach dem Arbeitszeitgesetz prüfen"},
    {"--trace", nullptr, "DATEI",
     "jedes an die Scanner gesendete und empfangene Byte mit Uhrzeit an DATEI anhängen"},
    {"--output", "-o", "DATEI", "in diese Datei schreiben statt auf die Standardausgabe"},
    {"--verify", nullptr, nullptr, "die Kette der Prüfsummen des Journals prüfen"},
    {"--year", nullptr, "JJJJ", "das Jahr (1900 bis 2099)"},
    {"--month", nullptr, "JJJJ-MM", "der Monat, z. B. 2026-12"},
    {"--state", nullptr, "XX",
     "das Bundesland (BW, BY, BE, BB, HB, HH, HE, MV, NI, NW, RP, SL, "
     "SN, ST, SH, TH)"},
    {"--minutes", nullptr, "MINUTEN",
     "Minuten oder h:mm; bei target sieben Werte von Montag bis Sonntag, durch Kommas getrennt"},
    {"--days", nullptr, "N", "Urlaubstage des Jahres (halbe Tage als ,5)"},
    {"--carry", nullptr, "N", "aus dem Vorjahr übertragene Urlaubstage"},
    {"--date", nullptr, "DATUM", "der Tag (TT.MM.JJJJ oder JJJJ-MM-TT)"},
    {"--kind", nullptr, "ART",
     "Urlaub, Krank, Berufsschule, Sonderurlaub, Freizeitausgleich oder Unbezahlt"},
    {"--half", nullptr, nullptr, "nur halbe Tage"},
};

// Options every command accepts. ApplyOptions lets them through without looking at the command's
// own list, and PrintToolHelp prints them in this order. --dir and --version are acted on in
// RunQuarnelCtl, not in ApplyOptions.
const char* const GlobalOptions[] = {"--dir", "--quiet", "--help", "--version"};

// Linear search by long or short form; the first matching row wins. An inline value must already
// be split off, so "--format=csv" is looked up as "--format".
const TOptionSpec* FindOption(const std::string& name)
{
    for (const TOptionSpec& spec : OptionSpecs)
        if (name == spec.Name || (spec.Short && name == spec.Short))
            return &spec;
    return nullptr;
}

// The command table, built once on the first call as a function-local static and kept for the
// program's life. This keeps the pointers handed out by FindCommand and UnknownCommand valid. Its
// order is the order of the tool help and settles ties in the suggestion for a mistyped name.
// Besides the texts, each entry carries the allowed options, bounds on positional arguments,
// whether a real installation is required and the function to run.
const std::vector<TCommand>& Commands()
{
    static const std::vector<TCommand> commands = {
        {"read-scanners",
         "read-scanners [--clear]",
         "liest alle Scanner aus",
         "Liest alle angeschlossenen Scanner aus, übernimmt manuelle Buchungen und\n"
         "autoscan*.bin-Dateien, bildet die Buchungen neu, wenn die Scanner gelesen wurden,\n"
         "und speichert. Mit --clear werden danach die Scanner gelöscht, deren Scans\n"
         "vollständig in der gespeicherten Scanlist.bin stehen; ein Scanner, der nicht\n"
         "gelesen werden konnte oder inzwischen neue Scans hat, bleibt unberührt.",
         "quarnelctl --dir /srv/quarnel read-scanners\n"
         "quarnelctl --dir /srv/quarnel --quiet read-scanners --clear",
         {"--clear", "--yes", "--trace"},
         0,
         0,
         true,
         CmdReadScanners},
        {"clear-scanners",
         "clear-scanners --yes",
         "löscht die Daten in allen Scannern",
         "Löscht die gespeicherten Barcodes in allen angeschlossenen Scannern (nur mit --yes),\n"
         "ohne sie zu lesen. Sicherer ist \"read-scanners --clear\".",
         "quarnelctl --dir /srv/quarnel clear-scanners --yes",
         {"--yes", "--trace"},
         0,
         0,
         true,
         CmdClearScanners},
        {"set-scanner-time",
         "set-scanner-time",
         "stellt die Uhr aller Scanner",
         "Überträgt das aktuelle Datum und die Uhrzeit an alle angeschlossenen Scanner.",
         "quarnelctl --dir /srv/quarnel set-scanner-time",
         {"--trace"},
         0,
         0,
         true,
         CmdSetScannerTime},
        {"scanners",
         "scanners [--trace DATEI]",
         "zeigt die angeschlossenen Scanner",
         "Zeigt jeden gefundenen Scanner: Eintrag, Name, Gerät, Port, ob er antwortet,\n"
         "Geräte-ID, Softwareversion, Akku, Zahl der gespeicherten Barcodes und seine Uhr\n"
         "gegen die des PCs. Liest nichts in die Scanliste und löscht nichts.\n"
         "Rückgabewert 1, wenn kein Scanner antwortet. Mit --trace wird jedes gesendete\n"
         "und empfangene Byte mit Uhrzeit in DATEI geschrieben (für die Fehlersuche).",
         "quarnelctl scanners\n"
         "quarnelctl scanners --trace /tmp/scanner-trace.txt",
         {"--trace"},
         0,
         0,
         false,
         CmdScanners},
        {"pickup",
         "pickup",
         "übernimmt die Dateien der Terminals",
         "Ein Schritt der automatischen Übernahme: manuelle Scans, sonst manuelle Buchungen;\n"
         "danach werden die Buchungen neu gebildet, wenn etwas übernommen wurde.",
         "quarnelctl --dir /srv/quarnel pickup",
         {"--yes"},
         0,
         0,
         true,
         CmdPickup},
        {"rebuild",
         "rebuild",
         "bildet die Buchungen aus den Scans neu",
         "Bildet die Buchungen aus allen Scans neu; korrigierte abgeschlossene Buchungen\n"
         "bleiben erhalten.",
         "quarnelctl --dir /srv/quarnel rebuild",
         {"--yes"},
         0,
         0,
         true,
         CmdRebuild},
        {"reorganize",
         "reorganize --yes",
         "reorganisiert die Daten",
         "Löscht alle nicht exportierten Buchungen, sortiert die Scans neu und bildet die\n"
         "Buchungen neu (nur mit --yes). Manuelle Korrekturen gehen dabei verloren.",
         "quarnelctl --dir /srv/quarnel reorganize --yes",
         {"--yes"},
         0,
         0,
         true,
         CmdReorganize},
        {"export",
         "export [--append|--replace] FILE | export --dry-run [--format text|csv [--delimiter "
         "Z]]",
         "exportiert die Buchungen für das ERP",
         "Schreibt alle fehlerfreien, noch nicht exportierten Buchungen nach FILE und markiert\n"
         "sie als exportiert. Gibt die Zahl der geschriebenen Zeilen aus und meldet, wie viele\n"
         "Buchungen zurückgehalten wurden (die Gründe zeigt \"list bookings\" in der Spalte\n"
         "\"Grund\"). Ohne lesbare ERP-Stammdaten (FIBU\\KST.DBF, ADRESSEN\\PERSONAL.DBF) oder\n"
         "mit einem ungültigen Projektnummernformat wird nichts exportiert.\n"
         "Gibt es FILE noch (das ERP hat die letzte Exportdatei nicht abgeholt), wird nichts\n"
         "exportiert und nichts markiert, außer mit --append (die neuen Zeilen werden\n"
         "angehängt) oder --replace (die Datei wird ersetzt; die alte bleibt im Archiv).\n"
         "Mit --dry-run wird nur die Vorschau gezeigt: jede Zeile mit den gespeicherten und\n"
         "den exportierten Zeiten und was die Arbeitszeitregeln geändert haben, die Summen je\n"
         "Mitarbeiter und Tag, die zurückgehaltenen Buchungen mit Grund und die Hinweise zum\n"
         "Arbeitszeitgesetz. Dabei wird nichts geschrieben und nichts markiert.",
         "quarnelctl --dir /srv/quarnel export /srv/vorda/import/zeiten-$(date +%Y%m%d).csv\n"
         "quarnelctl --dir /srv/quarnel export --append /srv/vorda/import/zeiten.csv\n"
         "quarnelctl --dir /srv/quarnel export --dry-run\n"
         "quarnelctl --dir /srv/quarnel export --dry-run --format csv --delimiter ';' > "
         "vorschau.csv",
         {"--dry-run", "--format", "--delimiter", "--yes", "--append", "--replace"},
         0,
         1,
         true,
         CmdExport},
        {"unlock",
         "unlock --yes",
         "hebt die Sperre der Daten auf",
         "Nennt, wer die Daten gesperrt hat, und hebt die Sperre auf (nur mit --yes). Läuft\n"
         "das sperrende Programm auf diesem PC noch, bleibt die Sperre (Rückgabewert 3).",
         "quarnelctl --dir /srv/quarnel unlock --yes",
         {"--yes"},
         0,
         0,
         true,
         CmdUnlock},
        {"list",
         "list scans|bookings|archive|personal-scanners [--format text|csv|json]\n"
         "       [--delimiter Z] [--all] [--from DATUM] [--to DATUM] [--employee MA]\n"
         "       [--project CODE]",
         "zeigt eine Liste",
         "Zeigt die Zeilen einer Ansicht mit ihren Spaltentexten in Listenreihenfolge.\n"
         "json gibt je Zeile ein Objekt mit den Spaltenüberschriften und den Rohwerten aus.\n"
         "Scans: nur \"Code 128\" wie in der Ansicht, mit --all alle. \"bookings\" hat die\n"
         "Spalte \"Grund\": warum der Export die Buchung zurückhält (leer, wenn sie exportiert\n"
         "wird). Ohne ERP-Dokumente bleiben \"Betreff\" und \"Kunde\" leer.\n"
         "--from und --to filtern nach dem Datum (Scans: Scanzeit), --employee nach dem\n"
         "Mitarbeiter, --project nach dem Anfang des Projektcodes.",
         "quarnelctl --dir /srv/quarnel list bookings\n"
         "quarnelctl --dir /srv/quarnel list archive --from 01.10.2025 --to 31.10.2025 "
         "--employee 1003\n"
         "quarnelctl --dir /srv/quarnel list bookings --format csv --delimiter ';' > "
         "buchungen.csv",
         {"--format", "--delimiter", "--all", "--from", "--to", "--employee", "--project"},
         1,
         1,
         true,
         CmdList},
        {"check",
         "check | check --arbzg VON BIS [--format text|csv|json]",
         "prüft die Installation",
         "Prüft, was die Befehle und der Export brauchen, und zeigt die aufgelösten Pfade:\n"
         "Quarnel.ini, Scanlist.bin mit der Sperre, PersScanner.bin, wartende Dateien der\n"
         "Terminals, das Projektnummernformat und die ERP-Tabellen.\n"
         "Rückgabewert 0, wenn alles in Ordnung ist, 1 bei einem Problem, 3, wenn die\n"
         "Installation von einem anderen Programm gesperrt ist.\n"
         "Mit --arbzg werden stattdessen die Arbeitstage von VON bis BIS nach dem\n"
         "Arbeitszeitgesetz geprüft (mehr als 6 Std. Arbeit: 30 Min. Pause, mehr als 9 Std.:\n"
         "45 Min.; Pausen sind Lücken zwischen den Buchungen und eingestellte Pausen, die\n"
         "am Stück mindestens 15 Min. dauern; 11 Std. Ruhezeit zwischen zwei Arbeitstagen).\n"
         "Gezählt werden exportierte Buchungen und die, die der Export heute schriebe.\n"
         "Rückgabewert 1, wenn es Hinweise gibt. Der Export wird davon nicht berührt.",
         "quarnelctl --dir /srv/quarnel check\n"
         "quarnelctl --dir /srv/quarnel check --arbzg 01.10.2025 31.10.2025",
         {"--arbzg", "--format", "--delimiter"},
         0,
         2,
         false,
         CmdCheck},
        {"report",
         "report times|orders [--from DATUM] [--to DATUM] [--employee MA]\n"
         "       [--project CODE] [--format text|csv|json|pdf] [--delimiter Z] [--output DATEI]\n"
         "       report account [--month JJJJ-MM] [--employee MA] [--format text|csv|json|pdf]\n"
         "       [--delimiter Z] [--output DATEI]",
         "Arbeitszeitnachweis und Stunden je Auftrag",
         "\"times\": je Mitarbeiter und Tag Beginn, Ende, Pause, Arbeitszeit, Zahl der Buchungen\n"
         "und Hinweise (zurückgehaltene Buchungen, Arbeitszeitgesetz, Pausen über einem\n"
         "Projektwechsel); text und pdf mit Summen je Kalenderwoche und Mitarbeiter, pdf mit\n"
         "einer Seite je Mitarbeiter und Unterschriftszeilen.\n"
         "\"orders\": Minuten je Projekt, Mitarbeiter und Kostenstelle (die Buchungen ohne die\n"
         "eingestellten Pausen); text und pdf mit Summen je Mitarbeiter und Auftrag.\n"
         "Gezählt werden exportierte Buchungen und die, die der Export heute schriebe, mit den\n"
         "Zeiten des Exports. --from und --to schließen die Tage ein; ohne sie gilt der\n"
         "Vormonat, mit nur einem der Monat dieses Tages. pdf braucht --output. Ein falsches\n"
         "Datum, --from nach --to, ein unbekannter Mitarbeiter oder ein unbekanntes Projekt\n"
         "und eine Ausgabedatei, die nicht geschrieben werden kann: Rückgabewert 1.\n"
         "\"account\": das Zeitkonto eines Monats (ohne --month der Vormonat), eine Zeile je\n"
         "Mitarbeiter mit Sollzeit oder gezählten Buchungen: Soll, Ist, Gutschrift, Saldo,\n"
         "Saldo gesamt, Urlaub genommen und Rest, Krankheitstage und Hinweise.",
         "quarnelctl --dir /srv/quarnel report times --from 01.12.2026 --to 31.12.2026\n"
         "quarnelctl --dir /srv/quarnel report times --employee 1002 --format pdf --output "
         "nachweis.pdf\n"
         "quarnelctl --dir /srv/quarnel report orders --from 2026-01-01 --to 2026-12-31 "
         "--project P12 --format csv --delimiter ';'\n"
         "quarnelctl --dir /srv/quarnel report account --month 2026-12",
         {"--from", "--to", "--employee", "--project", "--format", "--delimiter", "--output",
          "--month"},
         1,
         1,
         true,
         CmdReport},
        {"journal",
         "journal [--from DATUM] [--to DATUM] [--employee MA] [--format text|csv|json]\n"
         "       | journal --verify",
         "zeigt oder prüft das Änderungsjournal",
         "Zeigt die Einträge des Journals (Journal/JJJJ.jsonl): jede Änderung an Scans und\n"
         "Buchungen mit Zeit, Benutzer, Rechner, Programm, Aktion, Datensatz, Feld, altem und\n"
         "neuem Wert. --from und --to schließen die Tage ein; --employee zeigt nur die\n"
         "Einträge zu Buchungen dieses Mitarbeiters.\n"
         "Mit --verify wird jede Datei und jede Zeile geprüft (JSON, Prüfsumme, Kette der\n"
         "Prüfsummen, lückenlose Nummern, kein fehlendes Jahr): Rückgabewert 0 und\n"
         "\"Journal unverändert: N Einträge, JJJJ bis JJJJ\", sonst 1 mit Datei und Zeile des\n"
         "ersten geänderten, entfernten oder eingefügten Eintrags.",
         "quarnelctl --dir /srv/quarnel journal --from 01.12.2026 --employee 1002\n"
         "quarnelctl --dir /srv/quarnel journal --verify",
         {"--from", "--to", "--employee", "--format", "--delimiter", "--verify"},
         0,
         0,
         true,
         CmdJournal},
        {"holidays",
         "holidays --year JJJJ [--state XX] [--format text|csv|json] [--delimiter Z]",
         "zeigt die Feiertage eines Jahres",
         "Zeigt die gesetzlichen Feiertage des Bundeslandes (--state, sonst Bundesland in\n"
         "Quarnel.ini, ohne beides die bundesweiten) und die Betriebstage aus Quarnel.ini\n"
         "mit Datum, Name und Umfang (ganz oder halb). Ein Jahr außerhalb von 1900 bis 2099\n"
         "oder ein unbekanntes Bundesland: Rückgabewert 1.",
         "quarnelctl holidays --year 2026 --state BY\n"
         "quarnelctl --dir /srv/quarnel holidays --year 2027 --format csv",
         {"--year", "--state", "--format", "--delimiter"},
         0,
         0,
         false,
         CmdHolidays},
        {"target",
         "target set --employee MA --from DATUM --minutes MO,DI,MI,DO,FR,SA,SO\n"
         "       target list [--employee MA] [--format text|csv|json] [--delimiter Z]",
         "Sollzeiten der Mitarbeiter",
         "\"set\": die Sollzeit eines Mitarbeiters ab einem Tag, je Wochentag von Montag bis\n"
         "Sonntag in Minuten oder h:mm (0 bis 24 Stunden). Ein Zeitraum, der am selben Tag\n"
         "beginnt, wird ersetzt. Ohne eigene Sollzeit gilt Sollzeit in Quarnel.ini.\n"
         "\"list\": die Zeiträume aller Mitarbeiter oder eines.\n"
         "Ein falscher Wert: Rückgabewert 1, nichts wird geschrieben.",
         "quarnelctl --dir /srv/quarnel target set --employee 1002 --from 01.01.2027 "
         "--minutes 8:00,8:00,8:00,8:00,6:00,0,0\n"
         "quarnelctl --dir /srv/quarnel target list",
         {"--employee", "--from", "--minutes", "--format", "--delimiter"},
         1,
         1,
         true,
         CmdTarget},
        {"leave",
         "leave set --employee MA --year JJJJ --days N [--carry N]\n"
         "       leave list [--employee MA] [--format text|csv|json] [--delimiter Z]",
         "Urlaubsanspruch der Mitarbeiter",
         "\"set\": der Urlaubsanspruch eines Mitarbeiters für ein Jahr und die aus dem Vorjahr\n"
         "übertragenen Tage (ohne --carry 0), halbe Tage als ,5.\n"
         "\"list\": die Ansprüche aller Mitarbeiter oder eines.",
         "quarnelctl --dir /srv/quarnel leave set --employee 1002 --year 2027 --days 30 "
         "--carry 2,5",
         {"--employee", "--year", "--days", "--carry", "--format", "--delimiter"},
         1,
         1,
         true,
         CmdLeave},
        {"balance",
         "balance set --employee MA --date DATUM --minutes N\n"
         "       balance list [--employee MA] [--format text|csv|json] [--delimiter Z]",
         "Startsalden der Zeitkonten",
         "\"set\": der Stand des Zeitkontos eines Mitarbeiters zu Beginn eines Tages in\n"
         "Minuten oder h:mm (negativ mit -); ab diesem Tag zählt Saldo gesamt. Ein\n"
         "Mitarbeiter hat einen Startsaldo; ein neuer ersetzt den alten.\n"
         "\"list\": die Startsalden aller Mitarbeiter oder eines.",
         "quarnelctl --dir /srv/quarnel balance set --employee 1002 --date 01.01.2027 "
         "--minutes -90",
         {"--employee", "--date", "--minutes", "--format", "--delimiter"},
         1,
         1,
         true,
         CmdBalance},
        {"absence",
         "absence add --employee MA --from DATUM --to DATUM --kind ART [--half]\n"
         "       absence list [--from DATUM] [--to DATUM] [--employee MA] [--format "
         "text|csv|json]\n"
         "       absence remove --employee MA --from DATUM [--to DATUM]",
         "Abwesenheiten der Mitarbeiter",
         "\"add\": Urlaub, Krank, Berufsschule, Sonderurlaub, Freizeitausgleich oder\n"
         "Unbezahlt von --from bis --to (ohne --to nur der eine Tag), mit --half je halbe\n"
         "Tage. Abwesenheiten eines Mitarbeiters dürfen sich nicht überschneiden.\n"
         "\"list\": die Abwesenheiten, die in den Zeitraum fallen.\n"
         "\"remove\": löscht die Abwesenheiten des Mitarbeiters, die ganz im Zeitraum liegen.\n"
         "Ein falscher Wert: Rückgabewert 1, nichts wird geschrieben.",
         "quarnelctl --dir /srv/quarnel absence add --employee 1002 --from 21.12.2026 --to "
         "23.12.2026 --kind Urlaub\n"
         "quarnelctl --dir /srv/quarnel absence list --from 01.12.2026 --to 31.12.2026",
         {"--employee", "--from", "--to", "--kind", "--half", "--format", "--delimiter"},
         1,
         1,
         true,
         CmdAbsence},
        {"help",
         "help [BEFEHL]",
         "zeigt die Hilfe",
         "Zeigt die Hilfe zu quarnelctl oder zu einem Befehl.",
         "quarnelctl help export",
         {},
         0,
         1,
         false,
         nullptr},
    };
    return commands;
}

// Exact, case-sensitive match on the full name. Abbreviations are not accepted here;
// UnknownCommand only suggests them.
const TCommand* FindCommand(const std::string& name)
{
    for (const TCommand& c : Commands())
        if (name == c.Name)
            return &c;
    return nullptr;
}

// Levenshtein distance kept in a single row: after the outer step for i, row[j] holds the distance
// between the first i characters of a and the first j of b. Each cell takes the cheapest of
// deletion, insertion or substitution. Example: "rebuld" against "rebuild" gives 1 (one inserted
// i), and "exprot" against "export" gives 2 (two substitutions). It compares bytes, so a UTF-8
// umlaut counts as two characters.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    // First row: reaching the first j characters of b from an empty a costs j insertions.
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diagonal is the previous row's value at j-1, saved before that cell is overwritten.
        // row[0] becomes i because turning i characters into none costs i deletions.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // above keeps the old row[j] so it can serve as the diagonal for the next column.
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Looks for the nearest command, then reports a usage error. A name of at least two characters
// that begins a command counts as distance 1; otherwise the edit distance is used. Only distances
// below 3 lead to a suggestion, and the strict comparison lets the earlier table entry win a tie.
// Example: "re" begins read-scanners, rebuild, reorganize and report, all at distance 1, so
// "read-scanners" is suggested. "x" gets no prefix bonus, and every command is at least 4 edits
// away from it.
[[noreturn]] void UnknownCommand(const std::string& name)
{
    const TCommand* best = nullptr;
    // Exclusive bound: a suggestion needs a distance of 1 or 2.
    size_t bestDistance = 3;
    for (const TCommand& c : Commands()) {
        const std::string candidate = c.Name;
        // rfind(name, 0) == 0 tests whether the candidate starts with name. The length check keeps
        // a single letter from matching every command that starts with it.
        size_t distance =
            candidate.rfind(name, 0) == 0 && name.size() >= 2 ? 1 : EditDistance(name, candidate);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &c;
        }
    }
    std::string text = "unbekannter Befehl: " + name;
    if (best)
        text += "\nMeinten Sie \"" + std::string(best->Name) + "\"?";
    // UsageError ends the call; the [[noreturn]] on this function relies on that.
    UsageError(text);
}

// Prints the overview on standard output: each command with its one-line summary, then the global
// options, the exit codes and a crontab example.
void PrintToolHelp()
{
    std::printf("Aufruf: quarnelctl [--dir DIR] [--quiet] BEFEHL [OPTIONEN] [--] [ARGUMENTE]\n\n"
                "Das Werkzeug für die Verwaltung einer Quarnel-Installation ohne Fenster.\n\n"
                "Befehle:\n");
    // %-18s pads names into a column. The longest name, set-scanner-time, has 16 characters and
    // fits.
    for (const auto& c : Commands())
        std::printf("  %-18s %s\n", c.Name, c.Summary);
    std::printf("\nOptionen aller Befehle:\n");
    for (const char* name : GlobalOptions) {
        const TOptionSpec* spec = FindOption(name);
        // Options without a short form are indented by four spaces, the width of "-x, ", so that
        // the long names line up.
        std::string names = spec->Short ? std::string(spec->Short) + ", " + spec->Name
                                        : std::string("    ") + spec->Name;
        if (spec->Value)
            names += std::string(" ") + spec->Value;
        std::printf("  %-20s %s\n", names.c_str(), spec->Help);
    }
    // In the crontab line, printf turns "\\%%" into "\%". Cron treats an unescaped percent sign in
    // a command specially, so the date format must appear escaped in the crontab.
    std::printf(
        "\n\"quarnelctl help BEFEHL\" beschreibt einen Befehl; \"--\" beendet die Optionen.\n"
        "Rückgabewerte: 0 Erfolg, 1 Fehler, 2 Aufruffehler, 3 Datei gesperrt;\n"
        "ein ändernder Befehl, der durch ein Signal abgebrochen wurde: 129 (SIGHUP),\n"
        "130 (SIGINT, Strg+C), 143 (SIGTERM). Er hält an der nächsten sicheren Stelle an\n"
        "und gibt die Sperre frei; ein zweites Signal beendet ihn sofort.\n"
        "Meldungen stehen auf der Standardfehlerausgabe, Daten auf der Standardausgabe;\n"
        "das Protokoll steht in quarnelctl.log im Installationsverzeichnis.\n\n"
        "Beispiele (crontab):\n"
        "  # werktags um 22:00 Scanner lesen und löschen, dann in eine Datei mit dem\n"
        "  # Datum im Namen exportieren (eine nicht abgeholte Datei wird nie ersetzt)\n"
        "  0 22 * * 1-5  quarnelctl --dir /srv/quarnel --quiet read-scanners --clear && "
        "quarnelctl --dir /srv/quarnel --quiet export "
        "/srv/vorda/import/zeiten-$(date +\\%%Y\\%%m\\%%d).csv\n");
}

// Prints one command's usage, help, its own options and its examples. Global options are not
// repeated here, and the options column is 24 wide rather than 20.
void PrintCommandHelp(const TCommand& c)
{
    std::printf("Aufruf: quarnelctl [--dir DIR] [--quiet] %s\n\n%s\n", c.Usage, c.Help);
    if (!c.Options.empty()) {
        std::printf("\nOptionen:\n");
        // Each name listed in the command's Options has a row in OptionSpecs, so spec is not null
        // here.
        for (const std::string& name : c.Options) {
            const TOptionSpec* spec = FindOption(name);
            std::string names = spec->Short ? std::string(spec->Short) + ", " + spec->Name
                                            : std::string("    ") + spec->Name;
            if (spec->Value)
                names += std::string(" ") + spec->Value;
            std::printf("  %-24s %s\n", names.c_str(), spec->Help);
        }
    }
    std::printf("\nBeispiele:\n");
    // Examples are one string with embedded newlines; each line is printed indented by two spaces.
    // When find returns npos, substr(start, npos - start) takes the rest of the string. An empty
    // string still prints one indented blank line.
    std::string examples = c.Examples;
    size_t start = 0;
    while (start <= examples.size()) {
        size_t end = examples.find('\n', start);
        std::printf("  %s\n", examples.substr(start, end - start).c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

// The raw result of ParseArguments, before any option is checked against the command.
struct TParsed
{
    std::string Command;
    // Options in command-line order, each with its value (empty for switches). Repeated options
    // stay as separate entries; for stored values ApplyOptions lets the last one win.
    std::vector<std::pair<const TOptionSpec*, std::string>> Options;
    // Arguments after the command name, and every argument after "--".
    std::vector<std::string> Positional;
    fs::path Dir;
};

// Walks the arguments once. The first argument that is not an option becomes the command name
// wherever it stands, so global options may come before or after it. Later non-options are
// positional. A lone "-" and an empty string count as arguments, not options.
TParsed ParseArguments(const std::vector<std::string>& args)
{
    TParsed parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a == "-" || a.empty() || a[0] != '-') {
            // After "--" nothing becomes the command name. "quarnelctl -- list" therefore leaves
            // the command empty and is refused as having no command.
            if (parsed.Command.empty() && !optionsEnded)
                parsed.Command = a;
            else
                parsed.Positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = a, value;
        const size_t equals = a.find('=');
        // Only long options take an inline value after '='. "-d=x" is looked up whole and rejected
        // as unknown.
        const bool inlineValue = a.rfind("--", 0) == 0 && equals != std::string::npos;
        if (inlineValue) {
            name = a.substr(0, equals);
            value = a.substr(equals + 1);
        }
        const TOptionSpec* spec = FindOption(name);
        // UsageError gets the command name found so far, which is empty for an option placed
        // before the command.
        if (!spec)
            UsageError("unbekannte Option: " + a, parsed.Command);
        // A value option without '=' takes the next argument whatever it looks like. So "--minutes
        // -90" passes -90 as the value, and "--output --quiet" would take "--quiet" as the file
        // name.
        if (spec->Value && !inlineValue) {
            // A value option as the last argument has nothing to take and is a usage error.
            if (++i >= args.size())
                UsageError(std::string(spec->Name) + " braucht " + spec->Value, parsed.Command);
            value = args[i];
        } else if (!spec->Value && inlineValue) {
            UsageError(std::string(spec->Name) + " nimmt keinen Wert", parsed.Command);
        }
        parsed.Options.emplace_back(spec, value);
    }
    return parsed;
}

// Turns the --delimiter text into one character. A backslash followed by t, or the word tab, gives
// a tab. Otherwise exactly one byte is required, so a multibyte UTF-8 character fails the size
// test. The double quote and line breaks are refused because csv uses them for quoting and for
// ending records.
char ParseDelimiter(const std::string& text, const std::string& command)
{
    if (text == "\\t" || text == "tab")
        return '\t';
    if (text.size() != 1 || text[0] == '"' || text[0] == '\r' || text[0] == '\n')
        UsageError("--delimiter braucht genau ein Zeichen, z. B. ';'", command);
    return text[0];
}

// Commands whose --from and --to a bad date makes a refused request (exit 1)
// rather than a wrong call.
bool AnswersBadDates(const std::string& command)
{
    // These commands keep the raw text in FromText and ToText instead of the parsed From and To.
    // The ordering check at the end of ApplyOptions therefore does not cover them.
    return command == "report" || command == "target" || command == "absence";
}

// Takes the options over into ctx, checking each against the command.
void ApplyOptions(const TParsed& parsed, const TCommand& command, TContext& ctx)
{
    // Checked only after the loop, so --delimiter may come before or after --format csv.
    bool delimiterGiven = false;
    for (const auto& [spec, value] : parsed.Options) {
        const std::string name = spec->Name;
        // A global option passes for every command. Any other must appear in the command's Options
        // list, so "list --yes" is a usage error although --yes is a known option.
        const bool global = std::find(std::begin(GlobalOptions), std::end(GlobalOptions), name) !=
                            std::end(GlobalOptions);
        if (!global && std::find(command.Options.begin(), command.Options.end(), name) ==
                           command.Options.end())
            UsageError("die Option " + name + " gibt es für \"" + command.Name + "\" nicht",
                       command.Name);
        // --dir and --version reach no branch below: RunQuarnelCtl reads them from the parsed
        // options directly.
        TOptions& o = ctx.Options;
        if (name == "--quiet")
            o.Quiet = true;
        else if (name == "--help")
            o.Help = true;
        else if (name == "--yes")
            o.Yes = true;
        else if (name == "--all")
            o.All = true;
        else if (name == "--dry-run")
            o.DryRun = true;
        else if (name == "--clear")
            o.Clear = true;
        else if (name == "--append")
            o.Append = true;
        else if (name == "--replace")
            o.Replace = true;
        else if (name == "--arbzg")
            o.ArbZG = true;
        else if (name == "--verify")
            o.Verify = true;
        else if (name == "--trace")
            SetScannerTrace(value);
        else if (name == "--format") {
            // The parsed TTableFormat serves only as a check and is discarded; the option keeps
            // its text in Format. pdf skips the check, and only for report.
            TTableFormat format;
            const bool pdf = value == "pdf" && std::string(command.Name) == "report";
            if (!pdf && !ParseTableFormat(value, format))
                UsageError("unbekanntes Format: " + value + " (text, csv oder json)", command.Name);
            o.Format = value;
            o.FormatGiven = true;
        } else if (name == "--delimiter") {
            o.Delimiter = ParseDelimiter(value, command.Name);
            delimiterGiven = true;
        } else if ((name == "--from" || name == "--to") && AnswersBadDates(command.Name)) {
            (name == "--from" ? o.FromText : o.ToText) = value;
        } else if (name == "--from" || name == "--to") {
            // For all other commands the date is parsed here, and a bad one is a usage error.
            std::optional<TDateTime> date = ParseDateArgument(value);
            if (!date)
                UsageError(name + " braucht ein Datum wie 06.10.2025 oder 2025-10-06, nicht \"" +
                               value + "\"",
                           command.Name);
            (name == "--from" ? o.From : o.To) = date;
        } else if (name == "--employee")
            o.Employee = value;
        else if (name == "--project")
            o.Project = value;
        else if (name == "--output")
            o.Output = value;
        else if (name == "--year")
            o.Year = value;
        else if (name == "--month")
            o.Month = value;
        else if (name == "--state")
            o.State = value;
        else if (name == "--minutes")
            o.Minutes = value;
        else if (name == "--days")
            o.Days = value;
        else if (name == "--carry")
            o.Carry = value;
        else if (name == "--date")
            o.Date = value;
        else if (name == "--kind")
            o.Kind = value;
        else if (name == "--half")
            o.Half = true;
    }
    // Compares the text stored from --format with "csv".
    if (delimiterGiven && ctx.Options.Format != "csv")
        UsageError("--delimiter gilt nur mit --format csv", command.Name);
    // Only applies when both dates were parsed here. Equal dates pass and select a single day.
    if (ctx.Options.From && ctx.Options.To && *ctx.Options.To < *ctx.Options.From)
        UsageError("--to liegt vor --from", command.Name);
}

} // namespace

namespace {
// Declared ahead so that RunQuarnelCtl can call it while it stays internal to this file.
int RunCommand(const TCommand& command, TContext& ctx, const std::vector<std::string>& args);
}

// Entry point. argv[0] is dropped and the rest is parsed. Everything that can be decided from the
// command line alone is checked before the installation is looked up, so a typing mistake is
// reported even where no installation exists. The order is: --version, missing command, unknown
// command, option checks, the help command, --help, argument count, installation lookup, and
// finally the command.
int RunQuarnelCtl(int argc, char** argv, TInstallationLookupInput where)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const TParsed parsed = ParseArguments(args);
    // --version anywhere wins over everything after parsing, even an unknown command name. Only a
    // parse error such as an unknown option comes before it.
    for (const auto& [spec, value] : parsed.Options)
        if (std::string(spec->Name) == "--version") {
            std::printf("quarnelctl %s\n%s\n", QUARNEL_VERSION, QUARNEL_LICENSE_LINE);
            return ctlOk;
        }
    // --help without a command prints the tool help. With a command it becomes that command's help
    // later, after its options were checked.
    if (parsed.Command.empty()) {
        for (const auto& [spec, value] : parsed.Options)
            if (std::string(spec->Name) == "--help") {
                PrintToolHelp();
                return ctlOk;
            }
        UsageError("kein Befehl angegeben");
    }
    const TCommand* command = FindCommand(parsed.Command);
    if (!command)
        UnknownCommand(parsed.Command);

    TContext ctx;
    ApplyOptions(parsed, *command, ctx);
    ctx.Options.Positional = parsed.Positional;
    // The help entry is the only one without a function. Its empty Options list means any
    // non-global option given with it was already refused. Positional arguments after the first
    // are not looked at.
    if (command->Run == nullptr) { // help [COMMAND]
        if (ctx.Options.Positional.empty()) {
            PrintToolHelp();
            return ctlOk;
        }
        const TCommand* about = FindCommand(ctx.Options.Positional[0]);
        if (!about)
            UnknownCommand(ctx.Options.Positional[0]);
        PrintCommandHelp(*about);
        return ctlOk;
    }
    if (ctx.Options.Help) {
        PrintCommandHelp(*command);
        return ctlOk;
    }
    // Checks the positional count against the command's bounds. Export, for example, takes its
    // file or nothing (with --dry-run), and list takes exactly one view name.
    const int n = static_cast<int>(ctx.Options.Positional.size());
    if (n < command->MinArgs || n > command->MaxArgs)
        UsageError(std::string("falsche Zahl von Argumenten. Aufruf: quarnelctl ") + command->Usage,
                   command->Name);

    // The last --dir wins. Without one, where keeps the fields the caller filled in.
    for (const auto& [spec, value] : parsed.Options)
        if (std::string(spec->Name) == "--dir")
            where.DirOption = fs::path(value);
    ctx.Installation = LookupInstallation(where);
    // Lookup may fail with a reason in Problem. That reason is printed first, then a text built
    // from where.
    if (!ctx.Installation.Found()) {
        if (!ctx.Installation.Problem.empty())
            std::fprintf(stderr, "Fehler: %s\n", ctx.Installation.Problem.c_str());
        std::fprintf(stderr, "Fehler: %s\n", NoInstallationText(where).c_str());
        return ctlError;
    }
    // No error ends the tool without its message (a read-only installation,
    // a full disk): what escapes a command is reported like any other.
    try {
        return RunCommand(*command, ctx, args);
    } catch (const std::exception& e) {
        // Only exceptions escaping RunCommand's own setup land here; those thrown by the command
        // itself are handled inside RunCommand.
        std::fprintf(stderr, "Fehler: %s\n",
                     OneLine(CommandErrorMessage(command->Name, e)).c_str());
        return ctlError;
    }
}

namespace {

// Runs one command in its installation directory. It checks the directory, prepares the console
// dialogs and moves diagnostics off standard output. Then it opens the tool log, initialises the
// object streams, registers the domain classes and logs the call. Finally it runs the command and
// finalises the streams. Exceptions from the setup steps are not caught here and reach the handler
// in RunQuarnelCtl.
int RunCommand(const TCommand& command, TContext& ctx, const std::vector<std::string>& args)
{
    const std::string name = command.Name;
    ctx.Dir = ctx.Installation.Dir;
    // The directory found may have vanished or be a file; this is reported before the log is set
    // up in it.
    if (!fs::is_directory(ctx.Dir)) {
        std::fprintf(stderr, "Fehler: Das Installationsverzeichnis %s gibt es nicht.\n",
                     ctx.Dir.c_str());
        return ctlError;
    }
    // Commands that do not need an installation (scanners, check, holidays) still need an existing
    // directory, since the tool log is written there.
    if (command.NeedsInstallation && !IsInstallation(ctx.Dir)) {
        std::fprintf(stderr,
                     "Fehler: %s ist keine Quarnel-Installation (weder Quarnel.ini noch "
                     "Scanlist.bin). Das Installationsverzeichnis mit --dir angeben.\n",
                     ctx.Dir.c_str());
        return ctlError;
    }
    // --yes answers the confirmations, --quiet is passed on, and messages go to standard error.
    // OnMessage sends the lines it receives to the log at info level.
    ctx.Ui = TConsoleDialogs(ctx.Options.Yes, stderr, ctx.Options.Quiet);
    ctx.Ui.OnMessage = [](const std::string& line) { Log(line, ltInfo); };

    // Standard output carries data only: the object streams' and the log's
    // own error lines are dropped, the commands report those errors.
    SetDiagnosticOutput(nullptr);
    SetUpToolLog(ctx.Dir, false);
    NoxStreamsInitialize(false);
    RegisterDomainClasses();
    // Logged only after the tool log was set up in ctx.Dir, so the exact call and the directory
    // used land in that installation's log.
    Log(QuotedArguments("quarnelctl", args) + " (in " + ctx.Dir.string() + ")", ltInfo);
    int rc = ctlError;
    try {
        rc = command.Run(ctx);
    } catch (const std::exception& e) {
        // A thrown exception is shown as an error message through the dialogs on standard error,
        // and the command fails with ctlError.
        ctx.Ui.Message(TMsgType::Error, CommandErrorMessage(name, e), TMsgButtons::Ok);
        rc = ctlError;
    }
    // Whatever printed "Fehler:" has failed, also where the command went on.
    if (rc == ctlOk && ctx.Ui.ErrorCount() > 0)
        rc = ctlError;
    // Only a success code is turned into ctlError. Any other code from the command, such as 3 for
    // a held lock, is kept as it is.
    Log("quarnelctl " + name + " beendet, Rückgabewert " + std::to_string(rc), ltInfo);
    // Runs after success and after a caught exception alike, after the final log line.
    NoxStreamsFinalize();
    return rc;
}

} // namespace
