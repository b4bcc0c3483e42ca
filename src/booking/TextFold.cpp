#include "booking/TextFold.h"

#include "persist/Text.h"

#include <QString>

namespace {

// The Latin-1 letters U+00C0 to U+00FF (UTF-8: 0xC3 0x80 to 0xC3 0xBF)
// folded as the general way folds them; empty for those it keeps (Æ, Ð,
// ×, Ø, Þ, their small forms and ÷), which then take the general way.
const char* const Latin1Folded[64] = {
    "a", "a", "a", "a", "a", "a", "",  "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "",  "n", "o", "o", "o", "o", "o", "",  "",  "u", "u", "u", "u", "y", "",  "ss",
    "a", "a", "a", "a", "a", "a", "",  "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "",  "n", "o", "o", "o", "o", "o", "",  "",  "u", "u", "u", "u", "y", "",  "y"};

// The general way, for texts beyond ASCII and Latin-1 letters.
std::string FoldByQt(std::string_view utf8)
{
    // Decomposed, accented letters are the base letter and a mark.
    const QString decomposed = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                                   .toLower()
                                   .normalized(QString::NormalizationForm_KD);
    QString plain;
    plain.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c == QChar(0x00DF))
            plain += QStringLiteral("ss");
        else
            plain += c;
    }
    return FromQ(plain);
}

} // namespace

// Most texts are German: ASCII and the Latin-1 letters are folded byte by
// byte, which is many times faster than the general way.
std::string FoldForFind(std::string_view utf8)
{
    std::string folded;
    folded.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a')
                                                  : static_cast<char>(c));
            continue;
        }
        if (c == 0xC3 && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if (next >= 0x80 && next <= 0xBF && *Latin1Folded[next - 0x80]) {
                folded += Latin1Folded[next - 0x80];
                ++i;
                continue;
            }
        }
        return FoldByQt(utf8);
    }
    return folded;
}

// "ae", "oe", "ue" as the plain vowel.
std::string WithoutDigraphs(const std::string& folded)
{
    std::string plain;
    plain.reserve(folded.size());
    for (size_t i = 0; i < folded.size(); ++i) {
        plain.push_back(folded[i]);
        const char c = folded[i];
        if ((c == 'a' || c == 'o' || c == 'u') && i + 1 < folded.size() && folded[i + 1] == 'e')
            ++i;
    }
    return plain;
}
