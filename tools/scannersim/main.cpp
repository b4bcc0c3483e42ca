// quarnel-scanner-sim --pty: a simulated scanner on a pseudo-terminal, for
// trying Quarnel's scanner library without a device. Prints the node to open
// and serves it until interrupted.

#include "PtyScanner.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// Printed after every error message from Fail and, on its own, for --help; like every message of
// this tool it is in German.
const char* Usage = "Aufruf: quarnel-scanner-sim --pty [OPTIONEN]\n"
                    "Ein simulierter Scanner an einem Pseudoterminal. Gibt den Gerätepfad aus\n"
                    "(für die dritte Spalte der Scannerliste, QUARNEL_SCANNER_REGISTRY) und läuft\n"
                    "bis Strg+C.\n\n"
                    "  --id HEX16                  die Geräte-ID (16 Hex-Ziffern)\n"
                    "  --sw TEXT                   die Softwareversion (8 Zeichen)\n"
                    "  --barcode 'JJJJ-MM-TT hh:mm:ss CODE TEXT'\n"
                    "                              ein gespeicherter Barcode, CODE die Code-ID\n"
                    "                              (dezimal oder 0x..), z. B. 3 für Code 128\n"
                    "  --link PFAD                 zusätzlich ein symbolischer Link auf das Gerät\n"
                    "  --fault FEHLER              ein Fehler (mehrfach möglich):\n"
                    "      no-answer | late=MS | bad-crc=once|always | cut-short=once|always |\n"
                    "      status=5|7|8|9 | low-battery | waking | gap=MS | unplug | stamps-off |\n"
                    "      no-parameters | endless (die Antwort endet nie) |\n"
                    "      only=OPCODE (die Fehler nur bei diesem Befehl, z. B. 0x07)\n";

// Every bad-argument path ends here with status 2, so callers need no return after it.
[[noreturn]] void Fail(const std::string& text)
{
    std::fprintf(stderr, "quarnel-scanner-sim: %s\n%s", text.c_str(), Usage);
    std::exit(2);
}

// Base 0 lets std::stoi take "0x07" as hex and "7" as decimal, while a leading 0 means octal; the
// used check rejects trailing text, so "5ms" fails, and an empty or out-of-range value fails
// through the catch.
int Number(const std::string& text)
{
    try {
        std::size_t used = 0;
        int n = std::stoi(text, &used, 0);
        if (used != text.size())
            throw std::invalid_argument(text);
        return n;
    } catch (const std::exception&) {
        Fail("keine Zahl: " + text);
    }
}

// Maps the words onto the encoding that BadCrc and CutShort use (1 once, -1 every reply); anything
// else fails, and that includes a missing value.
int Mode(const std::string& text)
{
    if (text == "once")
        return 1;
    if (text == "always")
        return -1;
    Fail("once oder always erwartet: " + text);
}

// The text is split at the first '='; without one the value is empty, so a value-taking fault
// given bare (for example "late") fails in Number. Each --fault sets one field of the same struct,
// so repeating a fault overwrites its earlier value.
void ApplyFault(const std::string& fault, ScanSim::TPtyFaults& f)
{
    const std::size_t eq = fault.find('=');
    const std::string name = fault.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : fault.substr(eq + 1);
    if (name == "no-answer")
        f.NoAnswer = true;
    else if (name == "late")
        f.LateMs = Number(value);
    else if (name == "bad-crc")
        f.BadCrc = Mode(value);
    else if (name == "cut-short")
        f.CutShort = Mode(value);
    else if (name == "status")
        f.ErrorStatus = static_cast<uint8_t>(Number(value));
    else if (name == "low-battery")
        f.LowBattery = true;
    else if (name == "waking")
        f.Waking = true;
    else if (name == "gap")
        f.GapMs = Number(value);
    else if (name == "unplug")
        f.UnplugMidReply = true;
    else if (name == "stamps-off")
        f.StampsOff = true;
    else if (name == "no-parameters")
        f.NoParameters = true;
    else if (name == "endless")
        f.Endless = true;
    else if (name == "only")
        f.Only = static_cast<uint8_t>(Number(value));
    else
        Fail("unbekannter Fehler: " + fault);
}

void AddBarcode(ScanSim::TPtyScanner& scanner, const std::string& text)
{
    // %n stores the offset after the code and the blanks that follow it, so everything after that,
    // spaces included, becomes the data: "... 0x05 AB C" gives code 5 and data "AB C". A used
    // value of 0 means the scan never got that far.
    int y, mo, d, h, mi, s, code, used = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d %i %n", &y, &mo, &d, &h, &mi, &s, &code,
                    &used) != 7 ||
        used == 0)
        Fail("Barcode nicht lesbar: " + text);
    scanner.AddRecord(static_cast<uint8_t>(code), text.substr(static_cast<std::size_t>(used)),
                      ScanSim::StampBytes(y, mo, d, h, mi, s));
}

} // namespace

int main(int argc, char** argv)
{
    ScanSim::TPtyScanner scanner;
    ScanSim::TPtyFaults faults;
    bool pty = false;
    std::string link;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument by advancing i, so the loop's ++i steps past the value.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail(a + " braucht einen Wert");
            return argv[++i];
        };
        if (a == "--pty")
            pty = true;
        else if (a == "--help" || a == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (a == "--id") {
            const std::string hex = value();
            if (hex.size() != 16)
                Fail("--id braucht 16 Hex-Ziffern");
            // Each pair of digits is parsed as "0x" plus the pair, so "0000000000123456" gives 00
            // 00 00 00 00 12 34 56 and a non-hex pair fails.
            std::array<uint8_t, 8> id{};
            for (std::size_t k = 0; k < 8; ++k)
                id[k] = static_cast<uint8_t>(Number("0x" + hex.substr(2 * k, 2)));
            scanner.SetDeviceId(id);
        } else if (a == "--sw")
            scanner.SetSwVersion(value());
        else if (a == "--barcode")
            AddBarcode(scanner, value());
        else if (a == "--fault")
            ApplyFault(value(), faults);
        else if (a == "--link")
            link = value();
        else
            Fail("unbekannte Option: " + a);
    }
    // Checked only after all options are read, so --pty may appear anywhere on the line.
    if (!pty)
        Fail("--pty fehlt (der Simulator kennt nur Pseudoterminals)");
    // Applied once, after parsing, because several --fault options add to the same struct.
    scanner.SetFaults(faults);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The mask is inherited by the serving thread Start creates, so SIGINT and SIGTERM stay
    // pending for sigwait here instead of ending the process; that lets Stop and the unlink below
    // run.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr); // before the serving thread starts
    try {
        scanner.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quarnel-scanner-sim: %s\n", e.what());
        return 1;
    }
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(scanner.Node().c_str(), link.c_str()) != 0)
            std::fprintf(stderr, "quarnel-scanner-sim: Link %s: %s\n", link.c_str(),
                         std::strerror(errno));
    }
    std::printf("%s\n", scanner.Node().c_str());
    // The flush makes the node reach a process reading stdout through a pipe at once, not when the
    // buffer fills.
    std::fflush(stdout);
    int signal = 0;
    // Blocks until SIGINT or SIGTERM arrives.
    sigwait(&signals, &signal);
    scanner.Stop();
    if (!link.empty())
        ::unlink(link.c_str());
    return 0;
}
