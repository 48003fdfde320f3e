// "write "TEXT" at X,Y [size S] [hand print|script] [seed N] [variation V] [slope DEG] [pieces L]":
// handwriting, stroke by stroke through the pen, with its baseline starting at
// X,Y of the current page's user space and rising at DEG degrees (negative:
// falling); with pieces, each stroke is cut at points drawn from the seed
// into pieces L units long on average, as a hand that lifts the pen inside
// its letters writes.
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

#include "hostapp/cli/action_stroke.h"
#include "hostapp/handwriting/handwriting.h"
#include "hostapp/input/script_pen.h"
#include "platform/text/utf.h"

namespace {

// pieceLength stays 0 unless "pieces" is given, and 0 keeps whole strokes; options carries size,
// hand, variation and seed to WriteText.
struct WriteRequest {
    std::string text;
    double x = 0, y = 0;
    double slopeDegrees = 0;
    double pieceLength = 0;  // 0: whole strokes
    hostapp::HandwritingOptions options;
};

// The strokes cut into pieces about length long (sharing the point where
// they were cut), at points drawn from seed; no piece is shorter than a few
// units (the pen would take it for a dot).
std::vector<hostapp::HandStroke> CutIntoPieces(const std::vector<hostapp::HandStroke>& strokes, double length,
                                               std::uint32_t seed) {
    // Densify puts points a unit apart, so four points span about three units of page space.
    constexpr size_t kMinPiece = 4;  // points, a unit apart
    std::mt19937 random(seed);
    // Each point is a cut with probability 1/length, so cuts come on average every length points,
    // which is about length units. ParseWrite keeps length at 1 or more, so min leaves the value
    // unchanged.
    std::bernoulli_distribution cut(std::min(1.0, 1.0 / length));
    std::vector<hostapp::HandStroke> pieces;
    for (const hostapp::HandStroke& stroke : strokes) {
        const hostapp::HandStroke dense = hostapp::Densify(stroke, 1.0);
        // Each stroke opens a new piece, so no piece ever spans two strokes.
        pieces.emplace_back();
        for (size_t k = 0; k < dense.size(); ++k) {
            pieces.back().push_back(dense[k]);
            // A cut needs the current piece to hold at least four points and more than four points
            // left after k. The new piece starts with dense[k], so the two pieces share it. In a
            // stroke of 10 points, cuts can fall only at k = 3 to 5. The random draw is taken only
            // when both tests pass, so the cuts follow from the seed and the stroke lengths alone.
            if (k + kMinPiece < dense.size() && pieces.back().size() >= kMinPiece && cut(random))
                pieces.push_back({dense[k]});
        }
    }
    return pieces;
}

// Words 1 to 3 are fixed (text, "at", position); from word 4 on, options come as key/value pairs,
// and a key given twice keeps its last value.
WriteRequest ParseWrite(const std::vector<std::string>& words) {
    if (words.size() < 4 || words[2] != "at")
        throw cli::UsageError("write: want \"TEXT\" at X,Y [size S] [hand print|script] [seed N] [variation V] [slope DEG] [pieces L]");
    WriteRequest request;
    request.text = words[1];
    cli::ParsePair(words[3], request.x, request.y, "position");
    for (size_t i = 4; i < words.size(); i += 2) {
        if (i + 1 >= words.size()) throw cli::UsageError("write: '" + words[i] + "' wants a value");
        const std::string& key = words[i];
        const std::string& value = words[i + 1];
        if (key == "size") {
            request.options.size = cli::ParseNumber(value, "size");
            // The test is negated so that a NaN size is refused as well; the same pattern guards
            // variation, slope and pieces.
            if (!(request.options.size > 0 && request.options.size <= 1000))
                throw cli::UsageError("write: size must lie between 0 and 1000");
        } else if (key == "hand") {
            if (value == "print") request.options.style = hostapp::HandStyle::Print;
            else if (value == "script") request.options.style = hostapp::HandStyle::Script;
            else throw cli::UsageError("write: hand is print or script");
        } else if (key == "variation") {
            request.options.variation = cli::ParseNumber(value, "variation");
            if (!(request.options.variation >= 0 && request.options.variation <= 3))
                throw cli::UsageError("write: variation must lie between 0 and 3");
        } else if (key == "slope") {
            request.slopeDegrees = cli::ParseNumber(value, "slope");
            if (!(request.slopeDegrees >= -45 && request.slopeDegrees <= 45))
                throw cli::UsageError("write: slope must lie between -45 and 45 degrees");
        } else if (key == "pieces") {
            request.pieceLength = cli::ParseNumber(value, "pieces");
            if (!(request.pieceLength >= 1 && request.pieceLength <= 1000))
                throw cli::UsageError("write: pieces must lie between 1 and 1000");
        } else if (key == "seed") {
            // The seed is cast to 32 bits unsigned, so a negative seed wraps: -1 becomes
            // 4294967295.
            request.options.seed = static_cast<std::uint32_t>(cli::ParseInt(value, "seed"));
        } else {
            throw cli::UsageError("write: unknown option '" + key + "'");
        }
    }
    return request;
}

const hostapp::HersheyFont& FontFor(hostapp::HandStyle style) {
    // Fonts are loaded once per style and kept for later writes; the returned reference stays
    // valid because entries of a std::map do not move.
    static std::map<hostapp::HandStyle, hostapp::HersheyFont> fonts;
    auto found = fonts.find(style);
    if (found == fonts.end()) {
        try {
            // A load that throws stores nothing, so the next write of that style tries again.
            found = fonts.emplace(style, hostapp::LoadHersheyFont(hostapp::HersheyFontPath(style))).first;
        } catch (const std::exception& e) {
            throw cli::RunError(std::string("write: ") + e.what() + " (install hershey-fonts-data)");
        }
    }
    return found->second;
}

void CheckWrite(const std::vector<std::string>& words) { ParseWrite(words); }

void Write(cli::ScriptContext&, const std::vector<std::string>& words) {
    const WriteRequest request = ParseWrite(words);
    // The font is loaded before the pen target is fetched, so a missing font is reported even when
    // no document is open.
    const hostapp::HersheyFont& font = FontFor(request.options.style);
    const hostapp::PenTarget target = cli::PenTargetOrFail("write");
    auto strokes = hostapp::WriteText(font, utf::Utf8ToCodePoints(request.text), request.x, request.y, request.options);
    // Cutting happens before rotation; rotation keeps distances, so the order does not change the
    // piece lengths.
    if (request.pieceLength > 0) strokes = CutIntoPieces(strokes, request.pieceLength, request.options.seed);
    // Each point is turned by the slope about X,Y. At 30 degrees a point 10 units right of X,Y
    // moves to (X+8.66, Y+5), and a negative slope turns the other way.
    const double angle = request.slopeDegrees * 3.14159265358979323846 / 180;
    for (hostapp::HandStroke& stroke : strokes) {
        for (hostapp::HandPoint& p : stroke) {
            const double dx = p.x - request.x, dy = p.y - request.y;
            p = {request.x + dx * std::cos(angle) - dy * std::sin(angle), request.y + dx * std::sin(angle) + dy * std::cos(angle)};
        }
    }
    // Every stroke is laid out in pixels and checked before any is fed, so text that leaves the
    // view writes nothing at all.
    std::vector<std::vector<win::POINT>> pixelStrokes;
    for (const hostapp::HandStroke& stroke : strokes) {
        std::vector<std::pair<double, double>> page;
        for (const hostapp::HandPoint& p : stroke) page.emplace_back(p.x, p.y);
        pixelStrokes.push_back(hostapp::PagePolylineToPixels(target, page));
        for (const win::POINT& p : pixelStrokes.back()) {
            if (!hostapp::InViewport(target, p))
                throw cli::RunError("write: the text runs outside the page view; nothing was written");
        }
    }
    for (const auto& pixels : pixelStrokes) cli::FeedOrFail("write", target, pixels, hostapp::PenEnd::Tip);
    // The count printed is taken after cutting, so with pieces it counts the pieces.
    std::printf("write: %zu strokes\n", strokes.size());
    std::fflush(stdout);
}

}  // namespace

SCRIBOVA_CLI_ACTION("write", "write \"TEXT\" at X,Y [size S] [hand print|script] [seed N] [variation V] [slope DEG] [pieces L]  handwrite text with the pen",
                    Write, CheckWrite);
