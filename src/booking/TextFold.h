#pragma once

#include <string>
#include <string_view>

// Folds a text for finding: lower case, accents and umlauts to their base
// letter, "ß" to "ss", so that "gunter" finds "Günter" and "GROSS" finds
// "Groß".
std::string FoldForFind(std::string_view utf8);
// A folded text with "ae", "oe" and "ue" as the plain vowel, for finding
// "Kühne" by "Kuehne".
std::string WithoutDigraphs(const std::string& folded);
