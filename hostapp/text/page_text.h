// The text of one page as the host's text services see it: words in reading
// order, each with its UTF-16 text, attribute flags and, per character, its
// byte position, encoding flags and quadrilateral in PDF user space. Built
// from MuPDF's structured text of the page contents (annotations excluded),
// so highlights already on a page never change what is found on it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "sdk/types.h"

struct fz_context;
struct pdf_document;
struct pdf_obj;

namespace hostapp::text {

// Word attribute flags.
inline constexpr ASUns16 kWordHasSpaceAfter = 0x0800;
inline constexpr ASUns16 kWordLastOnLine = 0x8000;

// Character encoding flags. A character is 2 bytes per UTF-16 unit of its
// text; one made of several units (outside the basic plane) carries
// kCharMultiUnit, one without known text (shown as U+FFFD) kCharNoText.
inline constexpr ASUns16 kCharNoText = 0x40;
inline constexpr ASUns16 kCharMultiUnit = 0x80;

// Corners in the order upper-left, upper-right, lower-left, lower-right, as
// seen along the text's own direction.
using Quad = std::array<ASFixedPoint, 4>;

// A glyph's box as MuPDF measured it, in page space (corners in Quad order).
struct PageQuad {
    float x[4] = {0, 0, 0, 0};
    float y[4] = {0, 0, 0, 0};
};

struct TextChar {
    ASInt32 byteOffset = 0;    // within its word
    ASInt32 byteLength = 2;
    ASUns16 encFlags = 0;
    PageQuad box;
};

// How a word's boxes become user-space quads. Kept per word and applied only
// to the characters asked for: a search asks for a handful per page, and
// converting every character of a long document up front cost more than a
// tenth of the extraction.
struct WordGeometry {
    float userFromPage[6] = {1, 0, 0, 1, 0, 0};
    float along[2] = {1, 0};    // the line's baseline direction, page space
    float low = 0, high = 0;    // the line's extent across that direction
};

struct TextWord {
    std::u16string text;
    ASUns16 attrs = 0;
    ASInt32 byteCount = 0;
    std::vector<TextChar> chars;
    WordGeometry geometry;

    // The character starting at byte b, or null.
    const TextChar* CharAt(ASInt32 b) const;
    // A character's box in user space.
    Quad UserQuad(const TextChar& c) const;
    // The same, stretched to its line's height: a selection reports these, so
    // that the characters of one line share their top and bottom edges.
    Quad LineQuad(const TextChar& c) const;
};

struct PageText {
    std::vector<TextWord> words;
};

// Extracts the words of a page given by its dictionary. Raises a host error
// when MuPDF fails.
PageText ExtractPageText(fz_context* ctx, pdf_document* doc, pdf_obj* pageObj);

}  // namespace hostapp::text
