// The plug-in's module resources: the toolbar and menu bitmaps, painted at
// compile time from the drawings in glyphs.h, and the pen cursors, drawn as
// inverting outlines. The host's platform finds them through the exported
// resource table (resource_table.cpp).
#include <array>
#include <cstdint>
#include <iterator>

#include "platform/win/resources.h"
#include "plugin/resources/artwork.h"
#include "plugin/resources/glyphs.h"
#include "plugin/resources/resource_ids.h"

namespace scribova::art {
namespace {

// An 8-bit red, green and blue triple; Paint writes it into every 'o' pixel of a drawing.
struct Rgb {
    std::uint8_t r, g, b;
};

// Four bytes (red, green, blue, alpha) for each pixel of a kGlyphSize-square drawing.
constexpr int kBitmapBytes = kGlyphSize * kGlyphSize * 4;
using BitmapPixels = std::array<std::uint8_t, kBitmapBytes>;

// Fails the build on a drawing that is not 20 x 20.
constexpr void CheckGlyph(const Glyph& glyph) {
    // A throw reached during constant evaluation is not a constant expression, so a bad row stops
    // compilation of kBitmaps rather than failing at run time.
    for (const char* row : glyph) {
        int length = 0;
        while (row[length] != '\0') ++length;
        if (length != kGlyphSize) throw "every row of a drawing holds 20 pixels";
    }
}

// Maps one drawing letter to red, green, blue and alpha. '.' is fully transparent and 'o' takes
// the colour given, so one drawing serves every pen colour. Any other letter stops the build in
// the same way as CheckGlyph.
constexpr std::array<std::uint8_t, 4> PixelOf(char c, Rgb colour) {
    switch (c) {
        case '.': return {0, 0, 0, 0};
        case '#': return {64, 64, 64, 255};
        case 'o': return {colour.r, colour.g, colour.b, 255};
        case 'w': return {255, 255, 255, 255};
        case 'g': return {200, 200, 200, 255};
        case 'k': return {110, 110, 110, 255};
        case 'x': return {215, 35, 35, 255};
        case 'b': return {45, 95, 200, 255};
        case 'y': return {255, 240, 60, 255};
        default: throw "unknown colour letter in a drawing";
    }
}

// Rows go top to bottom and pixels left to right, four bytes each: pixel x 3 of row 1 starts at
// byte (1 * 20 + 3) * 4 = 92.
constexpr BitmapPixels Paint(const Glyph& glyph, Rgb colour) {
    CheckGlyph(glyph);
    BitmapPixels pixels{};
    for (int y = 0; y < kGlyphSize; ++y)
        for (int x = 0; x < kGlyphSize; ++x) {
            const auto rgba = PixelOf(glyph[y][x], colour);
            for (int i = 0; i < 4; ++i) pixels[(y * kGlyphSize + x) * 4 + i] = rgba[i];
        }
    return pixels;
}

// Colours of the pens as they start out (the pen table's initial colours).
constexpr Rgb kBlack{8, 8, 8};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 128, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kLime{0, 255, 45};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kPaleYellow{255, 250, 170};
constexpr Rgb kPaleGreen{200, 245, 190};
// Passed for drawings whose colour is not meant to matter; an 'o' in such a drawing would come out
// black.
constexpr Rgb kNone{0, 0, 0};

// ---- Cursors ----------------------------------------------------------------

constexpr int kCursorSize = 32;
// One byte per cell of a 32 x 32 cursor, row by row, 1024 in all.
constexpr int kCursorCells = kCursorSize * kCursorSize;
using CursorCells = std::array<std::uint8_t, kCursorCells>;
// The value Outline writes into edge cells; every other cell stays 0.
constexpr std::uint8_t kInvert = 3;

// Inside the ellipse inscribed in a width x height box, at a cell's centre.
constexpr bool InEllipse(int x, int y, int width, int height) {
    // Cells outside the box count as outside the ellipse, so cells on the box's border can be
    // edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    // Doubling the coordinates puts each cell's centre on a whole number, and multiplying out
    // (dx/w)² + (dy/h)² <= 1 keeps the test in integers. For a 5 x 5 box, cell (0, 2) gives dx =
    // -4, dy = 0 and 400 <= 625, so it is inside; cell (0, 0) gives 800 > 625, so it is outside.
    const long long dx = 2 * x + 1 - width, dy = 2 * y + 1 - height;
    const long long w = width, h = height;
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

// A one-pixel inverting outline of a square or a circle (an ellipse when the
// box is not square) in the top-left width x height cells, so that the hot
// spot, near the box's centre, marks the middle of the pen.
constexpr CursorCells Outline(int width, int height, bool square) {
    CursorCells cells{};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool edge = false;
            if (square) {
                // The square's outline is simply its border cells.
                edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            } else if (InEllipse(x, y, width, height)) {
                // An inside cell is on the edge when any of its four neighbours is outside.
                edge = !InEllipse(x - 1, y, width, height) || !InEllipse(x + 1, y, width, height) ||
                       !InEllipse(x, y - 1, width, height) || !InEllipse(x, y + 1, width, height);
            }
            // Rows are kCursorSize apart whatever the box's width, so the box sits in the top-left
            // corner of the 32 x 32 cursor.
            if (edge) cells[y * kCursorSize + x] = kInvert;
        }
    return cells;
}

struct CursorArt {
    std::uint32_t id;
    int width, height, hotX, hotY;
    bool square;
};

// Outline sizes and hot spots of the tool cursor and the pen-width cursors.
constexpr CursorArt kCursorArt[] = {
    {kCursorInkingTool, 5, 5, 2, 2, true},
    {1035, 4, 4, 1, 1, true},    {1036, 5, 5, 2, 2, true},     {1037, 6, 6, 3, 2, false},
    {1038, 7, 7, 3, 3, false},   {1039, 8, 8, 4, 3, false},    {1040, 9, 9, 4, 4, false},
    {1041, 10, 10, 4, 4, false}, {1043, 11, 11, 5, 5, false},  {1042, 13, 12, 6, 5, false},
    {1044, 15, 15, 7, 7, false}, {1047, 17, 17, 8, 8, false},  {1048, 20, 20, 9, 10, false},
    {1046, 23, 23, 11, 11, false}, {1049, 26, 26, 12, 12, false}, {1045, 32, 32, 16, 15, false},
};
constexpr int kCursorCount = static_cast<int>(std::size(kCursorArt));

// Entry i of the result is drawn from kCursorArt[i]; MakeEntries pairs the two by that index.
constexpr std::array<CursorCells, kCursorCount> DrawCursors() {
    std::array<CursorCells, kCursorCount> all{};
    for (int i = 0; i < kCursorCount; ++i)
        all[i] = Outline(kCursorArt[i].width, kCursorArt[i].height, kCursorArt[i].square);
    return all;
}
// Drawn at compile time into static storage, so the data pointers in kEntries stay valid while the
// library is loaded.
constexpr auto kCursorPixels = DrawCursors();

// ---- Bitmaps ----------------------------------------------------------------

struct BitmapArt {
    std::uint32_t id;
    BitmapPixels pixels;
};

// Each id is painted from one drawing and one colour. The same drawing appears under several ids
// in different colours, such as the pen in black, red, blue, green and white.
constexpr BitmapArt kBitmaps[] = {
    {1001, Paint(kPen, kBlack)},
    {1002, Paint(kPreferences, kNone)},
    {1003, Paint(kPen, kRed)},
    {1004, Paint(kPen, kBlue)},
    {1008, Paint(kInkToText, kNone)},
    {1009, Paint(kEraseAll, kNone)},
    {1011, Paint(kPen, kGreen)},
    {1012, Paint(kHighlighter, kLime)},
    {1013, Paint(kHighlighter, kCyan)},
    {1014, Paint(kHighlighter, kYellow)},
    {1015, Paint(kHighlighter, kMagenta)},
    {1016, Paint(kEraser, kNone)},
    {1017, Paint(kFlatten, kNone)},
    {1022, Paint(kHelp, kNone)},
    {1025, Paint(kPen, kWhite)},
    {1026, Paint(kPagePlain, kWhite)},
    {1027, Paint(kHighlighter, kRed)},
    {1053, Paint(kRemoveHighlights, kNone)},
    {1055, Paint(kInkToTextAllPages, kNone)},
    {1056, Paint(kTextHighlight, kYellow)},
    {1057, Paint(kTextHighlight, kLime)},
    {1058, Paint(kTextHighlight, kRed)},
    {1059, Paint(kTextHighlight, kCyan)},
    {1060, Paint(kTextHighlight, kMagenta)},
    {1061, Paint(kHighlightBySearch, kNone)},
    {1062, Paint(kPageRuled, kPaleYellow)},
    {1063, Paint(kPageRuled, kPaleGreen)},
    {1064, Paint(kPageGrid, kNone)},
    {1065, Paint(kPageRuled, kWhite)},
    {1066, Paint(kEyeColour, kBlack)},
    {1067, Paint(kEyeColour, kRed)},
    {1068, Paint(kEyeColour, kBlue)},
    {1069, Paint(kEyeColour, kGreen)},
    {1070, Paint(kEyeOpen, kNone)},
    {1071, Paint(kEyeClosed, kNone)},
    {1073, Paint(kLockAll, kNone)},
    {1074, Paint(kUnlockAll, kNone)},
    {1075, Paint(kUnlockColour, kBlack)},
    {1076, Paint(kUnlockColour, kRed)},
    {1077, Paint(kUnlockColour, kBlue)},
    {1078, Paint(kUnlockColour, kGreen)},
};
constexpr int kBitmapCount = static_cast<int>(std::size(kBitmaps));

// Bitmaps fill the first kBitmapCount entries and cursors the rest, so n ends exactly at the
// array's size. Bitmaps have no hot spot; each cursor carries its art's hot spot and points into
// kCursorPixels at the same index.
constexpr std::array<win::ResourceEntry, kBitmapCount + kCursorCount> MakeEntries() {
    std::array<win::ResourceEntry, kBitmapCount + kCursorCount> entries{};
    int n = 0;
    for (const BitmapArt& art : kBitmaps)
        entries[n++] = {win::RT_BITMAP, art.id, kGlyphSize, kGlyphSize, 0, 0, art.pixels.data(), art.pixels.size()};
    for (int i = 0; i < kCursorCount; ++i) {
        const CursorArt& art = kCursorArt[i];
        entries[n++] = {win::RT_CURSOR, art.id, kCursorSize, kCursorSize, art.hotX, art.hotY,
                        kCursorPixels[i].data(), kCursorPixels[i].size()};
    }
    return entries;
}
constexpr auto kEntries = MakeEntries();

}  // namespace

// The span views kEntries in place; nothing is copied.
std::span<const win::ResourceEntry> ArtworkEntries() { return kEntries; }

}  // namespace scribova::art
