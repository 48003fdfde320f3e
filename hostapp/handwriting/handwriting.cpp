/*
 * Loads Hershey .jhf fonts and turns text into page-space pen strokes with seeded irregularities.
 * ParseHersheyFont reads one glyph record at a time, possibly spread over several lines, and gives
 * records consecutive code points starting at a space. DecodeGlyph turns each record's letter
 * pairs into strokes. WriteText places each glyph's strokes through a Hand, which owns the random
 * generator and the hand's slant and wobble. In script style it also joins strokes whose ends meet
 * and holds back the dots until the word ends. Densify resamples a stroke. Randomness is drawn in
 * a fixed order, so a given seed, text and option set always produce the same strokes.
 */
#include "hostapp/handwriting/handwriting.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace hostapp {

namespace {

// The first record becomes ' ' and each following record the next code point, so the tenth record
// becomes ')'.
constexpr char32_t kFirstGlyph = U' ';
// Place subtracts this baseline, so font y 9 lands at the letter's rise.
constexpr int kHersheyBaseline = 9;
// The Hershey faces are about 32 units from the top of ascenders to the
// bottom of descenders; a font size maps onto that.
constexpr double kUnitsPerEm = 32.0;
// Letters of joined-up writing whose ends are this close (font units) join.
constexpr double kJoinDistance = 3.5;

std::runtime_error BadGlyph(const std::string& source, int line, const std::string& why) {
    return std::runtime_error(source + ":" + std::to_string(line) + ": " + why);
}

// Coordinates are letters offset from 'R'; " R" lifts the pen.
HersheyGlyph DecodeGlyph(const std::string& data, const std::string& source, int line) {
    HersheyGlyph glyph;
    // The first pair holds the left and right bounds; 'I' as the left bound gives 'I' - 'R' = -9.
    if (data.size() < 2) throw BadGlyph(source, line, "glyph without bounds");
    glyph.left = data[0] - 'R';
    glyph.right = data[1] - 'R';
    // A first stroke is always opened. Pen-up pairs open further strokes, and strokes left empty,
    // for example by a trailing pen-up, are removed before returning.
    glyph.strokes.emplace_back();
    // A final unpaired character is ignored.
    for (size_t i = 2; i + 1 < data.size(); i += 2) {
        if (data[i] == ' ' && data[i + 1] == 'R') {
            glyph.strokes.emplace_back();
            continue;
        }
        glyph.strokes.back().push_back({static_cast<double>(data[i] - 'R'), static_cast<double>(data[i + 1] - 'R')});
    }
    std::erase_if(glyph.strokes, [](const auto& s) { return s.empty(); });
    return glyph;
}

}  // namespace

// Columns 5 to 7 hold the vertex count, which includes the bounds pair, and the data starts at
// column 8 as count × 2 characters. A count of 9 means 18 characters: the bounds plus 8 points or
// pen-ups.
HersheyFont ParseHersheyFont(const std::string& text, const std::string& source) {
    HersheyFont font;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    char32_t next = kFirstGlyph;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // A record shorter than 8 characters cannot hold the count field.
        if (line.size() < 8) throw BadGlyph(source, lineNumber, "short glyph record");
        int count = 0;
        try {
            count = std::stoi(line.substr(5, 3));
        } catch (const std::exception&) {
            throw BadGlyph(source, lineNumber, "bad vertex count");
        }
        std::string data = line.substr(8);
        const size_t wanted = static_cast<size_t>(count) * 2;
        // Long glyphs continue on the following lines.
        while (data.size() < wanted && std::getline(in, line)) {
            ++lineNumber;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            data += line;
        }
        // A count of zero or less is rejected. The line number reported is the last line read for
        // the record.
        if (count <= 0 || data.size() < wanted) throw BadGlyph(source, lineNumber, "truncated glyph");
        // Characters beyond the declared count are dropped.
        data.resize(wanted);
        // Glyphs are keyed by their position in the file, not by the number in columns 0 to 4.
        font.glyphs[next++] = DecodeGlyph(data, source, lineNumber);
    }
    if (font.glyphs.empty()) throw std::runtime_error(source + ": no glyphs");
    return font;
}

HersheyFont LoadHersheyFont(const std::string& path) {
    // Read in binary mode, so carriage returns reach the parser, which strips them itself.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read the handwriting font " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return ParseHersheyFont(text.str(), path);
}

std::string HersheyFontPath(HandStyle style) {
    return std::string("/usr/share/hershey-fonts/") + (style == HandStyle::Script ? "cursive.jhf" : "futural.jhf");
}

// With step 2, a segment of length 5 gets ceil(2.5) = 3 pieces, at t = 1/3, 2/3 and 1. A
// zero-length segment still adds one repeated point. A stroke with fewer than two points, or a
// step of zero or less, is returned unchanged.
HandStroke Densify(const HandStroke& stroke, double step) {
    if (stroke.size() < 2 || step <= 0) return stroke;
    HandStroke out{stroke.front()};
    for (size_t i = 1; i < stroke.size(); ++i) {
        const HandPoint a = stroke[i - 1], b = stroke[i];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const int pieces = std::max(1, static_cast<int>(std::ceil(length / step)));
        for (int k = 1; k <= pieces; ++k) {
            const double t = static_cast<double>(k) / pieces;
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return out;
}

namespace {

// The irregularities of one hand, drawn from the seed.
class Hand {
public:
    // The constructor draws slant, wobble phase and wobble length in that order. Changing the
    // order, or adding draws, changes every stroke a given seed produces. A negative variation is
    // clamped to 0.
    Hand(std::uint32_t seed, double scale, double variation)
        : random_(seed), scale_(scale), variation_(std::max(0.0, variation)) {
        slant_ = 0.15 + Uniform(-0.07, 0.07) * variation_;
        wobblePhase_ = Uniform(0, 6.28);
        // The wobble wavelength is 6 to 10 em, which is 192 to 320 font units.
        wobbleLength_ = Uniform(6, 10) * kUnitsPerEm;
    }
    // Each call takes values from the shared generator, so the sequence of calls fixes the output.
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }
    // A letter's own size factor and baseline shift (font units).
    double LetterScale() { return 1 + Uniform(-0.05, 0.05) * variation_; }
    double LetterRise() { return Uniform(-0.6, 0.6) * variation_; }
    // Page position of a font-unit point of a letter placed at penX.
    HandPoint Place(HandPoint p, double penX, double letterScale, double rise, double originX, double originY) {
        // Every point gets its own jitter of up to ±0.25 × variation font units in each direction.
        const double fx = penX + p.x * letterScale + Uniform(-0.25, 0.25) * variation_;
        const double fy = (p.y - kHersheyBaseline) * letterScale + rise + Uniform(-0.25, 0.25) * variation_;
        const double wobble = 0.8 * variation_ * std::sin(wobblePhase_ + 6.283 * fx / wobbleLength_);
        const double up = -(fy + wobble);  // font y grows down, page y grows up
        // The slant shears x in proportion to the height above the baseline, then both axes are
        // scaled to page units. With variation 0, a point on the baseline maps to (originX + fx ×
        // scale, originY).
        return {originX + (fx + slant_ * up) * scale_, originY + up * scale_};
    }

private:
    std::mt19937 random_;
    double scale_;
    double variation_;
    double slant_ = 0;
    double wobblePhase_ = 0;
    double wobbleLength_ = 1;
};

}  // namespace

namespace {

// A stroke that hardly moves: the dot of an i or j.
bool IsDot(const std::vector<HandPoint>& stroke) {
    // The stroke is non-empty, because DecodeGlyph removes empty strokes.
    double minX = stroke.front().x, maxX = minX, minY = stroke.front().y, maxY = minY;
    for (const HandPoint& p : stroke) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // A stroke counts as a dot when its extent is at most 2 font units both across and down.
    return maxX - minX <= 2 && maxY - minY <= 2;
}

}  // namespace

std::vector<HandStroke> WriteText(const HersheyFont& font, const std::u32string& text, double x, double y,
                                  const HandwritingOptions& options) {
    // A size of 24 gives 0.75 page units per font unit.
    const double scale = options.size / kUnitsPerEm;
    const bool script = options.style == HandStyle::Script;
    Hand hand(options.seed, scale, options.variation);
    std::vector<HandStroke> strokes;
    // Joined-up writing dots its i's and j's after the word, as a hand does.
    std::vector<HandStroke> dots;
    bool canJoin = false;
    // Join tests compare undistorted font positions: no jitter or wobble, and y not scaled by the
    // letter's size factor.
    HandPoint lastEnd;  // font units, of the stroke being written
    double penX = 0;
    auto endWord = [&] {
        strokes.insert(strokes.end(), dots.begin(), dots.end());
        dots.clear();
        canJoin = false;
    };
    const auto space = font.glyphs.find(U' ');
    // Falls back to 16 font units when the font has no space glyph.
    const double spaceWidth = space != font.glyphs.end() ? space->second.right - space->second.left : 16;
    for (char32_t c : text) {
        const auto found = font.glyphs.find(c);
        // Spaces and characters the font lacks both advance the pen and end the word. That flushes
        // the held dots and stops the next letter joining.
        if (found == font.glyphs.end() || c == U' ') {
            penX += spaceWidth;
            endWord();
            continue;
        }
        const HersheyGlyph& glyph = found->second;
        const double letterScale = hand.LetterScale();
        const double rise = hand.LetterRise();
        // Shifts the glyph so that its scaled left bound lands at penX.
        const double start = penX - glyph.left * letterScale;
        for (const auto& source : glyph.strokes) {
            HandStroke placed;
            for (const HandPoint& p : source) placed.push_back(hand.Place(p, start, letterScale, rise, x, y));
            // Only script holds dots back; print keeps them where they fall in the stroke order.
            if (script && IsDot(source)) {
                dots.push_back(std::move(placed));
                continue;
            }
            const HandPoint first{start + source.front().x * letterScale, source.front().y};
            const bool join =
                script && canJoin && std::hypot(first.x - lastEnd.x, first.y - lastEnd.y) <= kJoinDistance;
            // strokes.back() exists here, because canJoin is only set after a stroke has been
            // pushed.
            if (join) strokes.back().insert(strokes.back().end(), placed.begin(), placed.end());
            else strokes.push_back(std::move(placed));
            lastEnd = {start + source.back().x * letterScale, source.back().y};
            canJoin = true;
        }
        // The pen advances by the glyph's width scaled by this letter's own size factor.
        penX += (glyph.right - glyph.left) * letterScale;
    }
    // Flushes the dots of the last word.
    endWord();
    return strokes;
}

}  // namespace hostapp
