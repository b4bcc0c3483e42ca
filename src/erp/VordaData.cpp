/*
 * Loads the ERP master data lists on the calling thread. Cost centres and staff come from DBF
 * tables read record by record through TDbfTable, and cost types come from a text file split into
 * lines; every text is converted from Latin-1 to UTF-8. Each reader locates its file from the ERP
 * directory text and baseDir. It reports a missing table through ui, warns about a damaged one and
 * keeps the records read before the first that cannot be read. LoadVordaData starts the document
 * loader before the three reads.
 */
#include "erp/VordaData.h"

#include "booking/MasterData.h"
#include "erp/Dbf.h"
#include "erp/ErpPaths.h"
#include "erp/VordaLoader.h"
#include "persist/Log.h"
#include "persist/Text.h"
#include "persist/UserDialogs.h"

#include <fstream>
#include <sstream>

namespace {

std::string NotFoundMessage(const TErpFile& file)
{
    return "Kann Datei " + file.DisplayName + " nicht finden!";
}

// A table whose header claims records the file does not hold was cut short
// or damaged: what it holds is read, and the user hears of it.
void ReportDamage(const TErpFile& file, const TDbfTable& table, IUserDialogs& ui)
{
    // Damage() is empty for a sound table; any text it gives becomes a warning rather than an
    // error, because the records read are still kept.
    if (std::string damage = table.Damage(); !damage.empty())
        ShowWarning(ui, DamagedTableMessage(file, damage));
}

std::unique_ptr<TKstList> ReadKostenstellen(const std::string& dirText,
                                            const std::filesystem::path& baseDir, IUserDialogs& ui)
{
    auto list = std::make_unique<TKstList>();
    TErpFile file = LocateErpFile(dirText, "FIBU\\KST.DBF", baseDir);
    if (!file.Exists()) {
        ShowError(ui, NotFoundMessage(file));
        return list;
    }
    TDbfTable table(file.Path);
    // A table that exists but does not open gives an empty list and no message.
    if (!table.IsOpen())
        return list;
    ReportDamage(file, table, ui);
    const int fieldBez = table.FieldIndex("BEZ");
    const int fieldNr = table.FieldIndex("NR");
    std::string bez, nr;
    for (int record = 0; record < table.RecordCount(); ++record) {
        // The first record that cannot be read ends the list; the records before it are kept.
        if (!table.Read(record, fieldBez, bez) || !table.Read(record, fieldNr, nr))
            break;
        // Number as key, name as text.
        list->Append(Latin1ToUtf8(nr), Latin1ToUtf8(bez));
    }
    return list;
}

std::unique_ptr<TKstList> ReadKostenarten(const std::string& dirText,
                                          const std::filesystem::path& baseDir)
{
    auto list = std::make_unique<TKstList>();
    TErpFile file = LocateErpFile(dirText, "DATEN\\KostenArten.Itm", baseDir);
    if (!file.Exists())
        return list;
    // Read whole in binary, so the CR and LF bytes reach ReadLatin1Lines unchanged.
    std::ifstream in(file.Path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::vector<std::string> lines = ReadLatin1Lines(bytes.str());
    // Each line's key is its zero-based position: the first line gets "0", and an empty line still
    // uses up a number.
    for (size_t i = 0; i < lines.size(); ++i)
        list->Append(std::to_string(i), lines[i]);
    return list;
}

std::unique_ptr<TPersonalList> ReadPersonal(const std::string& dirText,
                                            const std::filesystem::path& baseDir, IUserDialogs& ui)
{
    auto list = std::make_unique<TPersonalList>();
    TErpFile file = LocateErpFile(dirText, "ADRESSEN\\PERSONAL.DBF", baseDir);
    if (!file.Exists()) {
        ShowError(ui, NotFoundMessage(file));
        return list;
    }
    TDbfTable table(file.Path);
    if (!table.IsOpen())
        return list;
    ReportDamage(file, table, ui);
    const int fieldNr = table.FieldIndex("NR");
    const int fieldName = table.FieldIndex("NAME");
    std::string nrText, name;
    for (int record = 0; record < table.RecordCount(); ++record) {
        if (!table.Read(record, fieldNr, nrText) || !table.Read(record, fieldName, name))
            break;
        int nr = 0;
        // Unlike an unreadable record, a bad number skips only this record; the log counts records
        // from one, so record 0 appears as "Datensatz 1".
        if (!TryStrToInt(nrText, nr)) {
            Log(file.DisplayName + ": Datensatz " + std::to_string(record + 1) +
                " übergangen, Personalnummer \"" + Latin1ToUtf8(nrText) + "\" ist keine Zahl");
            continue;
        }
        std::string utf8 = Latin1ToUtf8(name);
        // A blank name is replaced so the entry stays visible: number 42 gives "Ohne Name (42)".
        if (IsBlank(utf8))
            utf8 = "Ohne Name (" + std::to_string(nr) + ")";
        list->Entries.push_back({std::move(utf8), nr});
    }
    return list;
}

} // namespace

std::string DamagedTableMessage(const TErpFile& file, const std::string& damage)
{
    return "Die ERP-Tabelle " + file.DisplayName + " ist beschädigt: " + damage + " (" +
           file.Path.string() + ").";
}

std::vector<std::string> ReadLatin1Lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(Latin1ToUtf8(line));
            line.clear();
            // CR LF is one line end, so the LF is skipped. Tracing "a\r\nb\n": "a" ends at the CR,
            // the LF is skipped, "b" ends at the last LF, and nothing remains, giving two lines.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // A last line without a line end is kept; after a final line end the buffer is empty and adds
    // nothing.
    if (!line.empty())
        lines.push_back(Latin1ToUtf8(line));
    return lines;
}

TzeMasterData LoadVordaData(const std::string& vordaDataPath,
                            const std::string& projectNumberFormat, TVordaDocsHolder* docs,
                            IUserDialogs& ui, const std::filesystem::path& baseDir)
{
    // Started first, so the documents load in the background while the three lists are read here.
    if (docs)
        docs->StartLoad(vordaDataPath, projectNumberFormat, baseDir);

    TzeMasterData data;
    data.KostenstellenList = ReadKostenstellen(vordaDataPath, baseDir, ui);
    data.KostenartenList = ReadKostenarten(vordaDataPath, baseDir);
    data.PersonalList = ReadPersonal(vordaDataPath, baseDir, ui);
    return data;
}
