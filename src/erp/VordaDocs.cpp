#include "erp/VordaDocs.h"

#include "erp/VordaData.h"

#include "booking/ProjectCode.h"
#include "erp/Dbf.h"
#include "erp/ErpPaths.h"
#include "persist/DateTime.h"
#include "persist/Text.h"

#include <QCollator>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>

NOX_DEFINE_CLASS(TVordaDoc, TNoxPersistent)
NOX_DEFINE_CLASS(TVordaDocList, TNoxPersistent)

std::string TVordaDoc::GetColumnText(int column) const
{
    switch (column) {
    case -1:
    case 0:
        return Projektnummer;
    case 1:
        return Betreff;
    case 2:
        return Kunde;
    default:
        return {};
    }
}

bool TVordaDocList::AddSorted(std::unique_ptr<TVordaDoc> doc)
{
    // The first entry that does not sort before doc in the descending order:
    // the place the front-to-back walk would stop at.
    QString name = ToQ(doc->Name);
    int lo = 0, hi = Count();
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (CompareTextLocale(ToQ(Item(mid)->Name), name) > 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < Count() && CompareTextLocale(ToQ(Item(lo)->Name), name) == 0)
        return false;
    Insert(lo, std::move(doc));
    return true;
}

namespace {

// The order of names, descending by the collation, stable (of names that
// compare equal the one earlier in the input comes first), and for each
// place whether its name compares equal to the one before it.
struct TCollationOrder
{
    std::vector<size_t> Order;
    std::vector<bool> SameAsPrevious;
};

// Document names are plain ASCII nearly always, and for those the collation
// without regard to case mostly agrees with comparing the upper-cased bytes,
// which costs a fraction of a collation step. So the names are sorted by
// those bytes first, and the collation only checks the result, one
// comparison per neighbour: a sequence whose neighbours are in order is in
// order, and names that compare equal lie side by side, where they are put
// back into input order. Where the check finds a pair out of order, the
// collation sorts everything itself.
// A name as UTF-16 for the collation, in a buffer used again and again:
// the check below converts every name once, and a string each would cost
// more than the comparisons.
class TUtf16Name
{
public:
    QStringView Of(const std::string& utf8)
    {
        FText.resize(static_cast<qsizetype>(utf8.size()));
        QChar* out = FText.data();
        for (unsigned char c : utf8) {
            if (c >= 0x80) {
                FText = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
                return FText;
            }
            *out++ = QLatin1Char(static_cast<char>(c));
        }
        return FText;
    }

private:
    QString FText;
};

TCollationOrder CollationOrder(const std::vector<std::unique_ptr<TVordaDoc>>& docs,
                               const QCollator& collator)
{
    const size_t n = docs.size();
    TCollationOrder result;
    result.Order.resize(n);
    result.SameAsPrevious.assign(n, false);

    std::vector<std::string> folded;
    folded.reserve(n);
    for (const auto& doc : docs)
        folded.push_back(UpperAscii(doc->Name));
    // Sorted by the first eight bytes packed into a number, beside the
    // index, and by the whole text only where those tie: the comparisons
    // stay within one array instead of following an index into the texts.
    // The index breaks full ties, which keeps the input order of equal texts.
    struct TKey
    {
        uint64_t Prefix;
        size_t Index;
    };
    std::vector<TKey> keys(n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t prefix = 0;
        const std::string& text = folded[i];
        for (size_t k = 0; k < 8; ++k)
            prefix = prefix << 8 | (k < text.size() ? static_cast<unsigned char>(text[k]) : 0u);
        keys[i] = {prefix, i};
    }
    std::sort(keys.begin(), keys.end(), [&](const TKey& a, const TKey& b) {
        if (a.Prefix != b.Prefix)
            return a.Prefix > b.Prefix;
        if (int c = folded[a.Index].compare(folded[b.Index]); c != 0)
            return c > 0;
        return a.Index < b.Index;
    });
    for (size_t i = 0; i < n; ++i)
        result.Order[i] = keys[i].Index;

    bool inOrder = true;
    TUtf16Name previous, current;
    QStringView previousName = n > 0 ? previous.Of(docs[result.Order[0]]->Name) : QStringView();
    for (size_t i = 1; i < n && inOrder; ++i) {
        const QStringView name = current.Of(docs[result.Order[i]]->Name);
        int c = collator.compare(previousName, name);
        inOrder = c >= 0;
        result.SameAsPrevious[i] = c == 0;
        std::swap(previous, current);
        previousName = name;
    }
    if (inOrder) {
        for (size_t i = 1; i < n; ++i) {
            if (!result.SameAsPrevious[i])
                continue;
            size_t end = i;
            while (end < n && result.SameAsPrevious[end])
                ++end;
            std::sort(result.Order.begin() + static_cast<std::ptrdiff_t>(i - 1),
                      result.Order.begin() + static_cast<std::ptrdiff_t>(end));
            i = end;
        }
        return result;
    }

    std::vector<QString> names;
    names.reserve(n);
    for (const auto& doc : docs)
        names.push_back(ToQ(doc->Name));
    std::iota(result.Order.begin(), result.Order.end(), size_t{0});
    std::stable_sort(result.Order.begin(), result.Order.end(),
                     [&](size_t a, size_t b) { return collator.compare(names[a], names[b]) > 0; });
    for (size_t i = 1; i < n; ++i)
        result.SameAsPrevious[i] =
            collator.compare(names[result.Order[i - 1]], names[result.Order[i]]) == 0;
    return result;
}

} // namespace

void TVordaDocList::AddSortedAll(std::vector<std::unique_ptr<TVordaDoc>> docs)
{
    if (docs.empty())
        return;
    QCollator collator = UserCollator();
    // Of equal names the one read first is kept.
    TCollationOrder sorted = CollationOrder(docs, collator);
    std::vector<size_t> kept;
    kept.reserve(docs.size());
    for (size_t i = 0; i < sorted.Order.size(); ++i)
        if (!sorted.SameAsPrevious[i])
            kept.push_back(sorted.Order[i]);

    // Merge with the entries already listed; they were added earlier, so
    // they win over new ones of an equal name. Dropped documents stay in
    // docs and are destroyed with it.
    const std::vector<TNoxPersistent*>& items = std::as_const(*this).Entries();
    std::vector<TNoxPersistent*> merged;
    merged.reserve(items.size() + kept.size());
    size_t i = 0, j = 0;
    TUtf16Name listed, added;
    while (i < items.size() && j < kept.size()) {
        int c = collator.compare(listed.Of(Item(static_cast<int>(i))->Name),
                                 added.Of(docs[kept[j]]->Name));
        if (c > 0) {
            merged.push_back(items[i++]);
        } else if (c < 0) {
            merged.push_back(docs[kept[j++]].release());
        } else {
            merged.push_back(items[i++]);
            ++j;
        }
    }
    while (i < items.size())
        merged.push_back(items[i++]);
    while (j < kept.size())
        merged.push_back(docs[kept[j++]].release());
    Entries().swap(merged);
}

TVordaDoc* TVordaDocList::FindByName(const std::string& key) const
{
    // The entry compared with the key, entry first: positive means the key
    // lies further back in the descending order.
    QString k = ToQ(key);
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareTextLocale(ToQ(Item(mid)->Name), k);
        if (c == 0)
            return Item(mid);
        if (c > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

TVordaDocumentsResult ReadVordaDocuments(const std::string& dirText,
                                         const std::string& projectNumberFormat,
                                         const std::filesystem::path& baseDir,
                                         const std::function<bool()>& stopRequested)
{
    TVordaDocumentsResult result;
    TErpFile file = LocateErpFile(dirText, "DATEN\\DOKUMENT.DBF", baseDir);
    if (!file.Exists()) {
        result.Error = "Kann Datei " + file.DisplayName + " nicht finden!";
        result.Reason = "Datei nicht gefunden";
        return result;
    }
    TDbfTable table(file.Path);
    // A table that does not open is as absent as a missing one, and said so:
    // an empty list would make every project read as unknown.
    if (!table.IsOpen()) {
        result.Reason = table.OpenError();
        result.Error = "Kann Datei " + file.DisplayName + " nicht lesen: " + result.Reason;
        return result;
    }
    auto docs = std::make_unique<TVordaDocList>();
    const int fieldName = table.FieldIndex("NAME");
    const int fieldDate = table.FieldIndex("POSTAUSDAT");
    const int fieldSubject = table.FieldIndex("BETREFF");
    const int fieldCustomer = table.FieldIndex("KUNDESUCH");
    std::vector<std::unique_ptr<TVordaDoc>> read;
    std::string raw, date, subject, customer;
    const int count = table.RecordCount();
    for (int record = 0; record < count; ++record) {
        if (stopRequested && stopRequested()) {
            result.Stopped = true;
            return result;
        }
        // A record the file does not hold (a truncated table) ends it.
        if (!table.Read(record, fieldName, raw))
            break;
        // The cheap tests first; only capital P and U are projects and
        // orders, and a document with a posting date is closed.
        if (raw.empty() || (raw[0] != 'P' && raw[0] != 'U'))
            continue;
        if (!table.Read(record, fieldDate, date) || !IsBlank(date))
            continue;
        std::string name = Latin1ToUtf8(raw);
        std::string code = name;
        if (!ProjectFromDocumentNumber(code, projectNumberFormat))
            continue;
        table.Read(record, fieldSubject, subject);
        table.Read(record, fieldCustomer, customer);
        read.push_back(std::make_unique<TVordaDoc>(std::move(name), std::move(code),
                                                   Latin1ToUtf8(subject), Latin1ToUtf8(customer)));
    }
    docs->AddSortedAll(std::move(read));
    result.Docs = std::move(docs);
    if (const std::string damage = table.Damage(); !damage.empty())
        result.Damage = DamagedTableMessage(file, damage);
    return result;
}
