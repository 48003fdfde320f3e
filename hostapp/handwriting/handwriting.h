// Handwriting for scripted pen input: text drawn with the Hershey
// single-stroke fonts, with the small irregularities of a real hand (slant,
// jitter, a wobbling baseline, letters of slightly uneven size) drawn from a
// seed, so that the same seed writes the same strokes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace hostapp {

struct HandPoint {
    double x = 0;
    double y = 0;
};
using HandStroke = std::vector<HandPoint>;

// One glyph of a Hershey font, in font units (y grows downwards, the
// baseline at 9 for the Roman and script faces).
struct HersheyGlyph {
    int left = 0;
    int right = 0;
    std::vector<std::vector<HandPoint>> strokes;
};

struct HersheyFont {
    std::map<char32_t, HersheyGlyph> glyphs;  // printable ASCII, from the file's order
};

// Reads a .jhf file. Raises std::runtime_error naming the file and line for
// a file that cannot be read or a malformed glyph.
HersheyFont LoadHersheyFont(const std::string& path);
// Parses .jhf text (for tests); source names it in errors.
HersheyFont ParseHersheyFont(const std::string& text, const std::string& source);

enum class HandStyle { Print, Script };

struct HandwritingOptions {
    double size = 24;          // font size in page units: letters about 0.6 of it tall
    HandStyle style = HandStyle::Print;
    std::uint32_t seed = 1;
    // How far the hand strays from the font: slant spread, jitter, baseline
    // wobble and letter size all scale with it (0: the font as drawn, 1: an
    // ordinary hand, 2: a hurried one).
    double variation = 1.0;
};

// The folder of the fonts (Debian's hershey-fonts-data), and the face each
// style uses there.
std::string HersheyFontPath(HandStyle style);

// Strokes writing text with its baseline starting at (x, y) in a space whose
// y grows upwards (page space). Script joins letters whose ends meet into
// one stroke. Characters the font lacks advance like a space.
std::vector<HandStroke> WriteText(const HersheyFont& font, const std::u32string& text, double x, double y,
                                  const HandwritingOptions& options);

// Adds points along each segment so that consecutive points are at most
// step apart, as a pen sampled at a steady rate gives.
HandStroke Densify(const HandStroke& stroke, double step);

}  // namespace hostapp
