// The case of letters whose capital is their small letter made larger
// (c, o, s, u, v, w, x, z): in a line of other letters their size beside
// the others tells, but a token of such letters alone (a lone "o", an "ox")
// has nothing beside it, and only its real size can say. Small letters of
// ordinary handwriting stand 1.5 to 3 mm high, capitals 3 mm and more.
#pragma once

#include <string>

namespace win::ink {

// Small letters stand lower than this, capitals higher.
inline constexpr double kCapitalHeightMm = 2.8;

// Whether every letter of text is one whose capital only its size tells
// (and there is at least one).
bool OnlySizeTellsCase(const std::string& text);

// text in capitals when its letters stand heightMm high or more, else in
// small letters.
std::string CaseBySize(const std::string& text, double heightMm);

}  // namespace win::ink
