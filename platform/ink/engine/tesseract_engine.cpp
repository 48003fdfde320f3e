// The handwriting reader over Tesseract 5. Lines come from the ink's own
// geometry; each line is drawn at a size Tesseract reads well and read as one
// line of text, and the word boxes it returns are mapped back to strokes.
// Free text is read with the system's English model; the words where that
// leaves a close call are read again with a second, larger model, and each
// is then spelled as both networks together make most likely.
#include <dlfcn.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <unistd.h>

#include "platform/ink/recognition_engine.h"

namespace win::ink {
namespace {

// Ink units per millimetre.
constexpr double kUnitsPerMm = 100.0;
// Drawing size: the typical stroke of a line is drawn this many pixels high,
// about 4 pixels per millimetre for writing of an ordinary size, and never
// below 2 or above 12 pixels per millimetre.
constexpr double kTypicalStrokePixels = 26.0;
constexpr double kMinPixelsPerMm = 2.0;
constexpr double kMaxPixelsPerMm = 12.0;
// Pen width relative to the typical stroke: 0.6 mm at ordinary sizes.
constexpr double kPenToStroke = 0.09;
constexpr double kMinPenPixels = 2.0;
// A line's bitmap is never larger than this many pixels. A few small strokes
// beside a stroke down a poster-sized page make one line several metres
// across; drawn at the small strokes' size, it would take gigabytes in
// Tesseract's copies of it.
constexpr double kMaxLinePixels = 16e6;
// Margins around a drawn line (pixels): Tesseract needs white around text.
constexpr int kLineMargin = 12;
constexpr int kRawLineMargin = 5;
// Smoothing of the pen's path before drawing (Gaussian along the path): a
// share of the typical stroke, and at least one step of the grid the points
// were rounded to. Points rounded to whole points leave a staircase that
// turns the small loops of handwriting into corners. The grid counts up to
// a share of the typical stroke only: a few points far apart (a drawn
// straight line) can look like a coarse grid.
constexpr double kSmoothingToStroke = 0.05;
constexpr double kSmoothingToGrid = 1.0;
constexpr double kMaxGridToStroke = 0.1;
// Finer grids than this (ink units) are taken as unrounded.
constexpr long kMinGrid = 5;
// Below this share of ink inside the word boxes, the line is read again
// without Tesseract's own layout analysis.
constexpr double kMinInkCovered = 0.90;
// A word the second reader read is the same word as the first reader's when
// they share at least this part of the span they cover together.
constexpr double kMinSharedSpan = 0.5;
// A word is a close call, worth the second reader's view, when its best
// spelling leads the next by less than this (natural log), or when
// Tesseract's confidence in it (0-100) is below this.
constexpr double kCloseCallMargin = 4.0;
constexpr double kCloseCallConfidence = 90.0;

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
    double Height() const { return bottom - top; }
    double Width() const { return right - left; }
};

Box BoundsOf(const EngineStroke& stroke) {
    Box b{double(stroke.front().x), double(stroke.front().y), double(stroke.front().x), double(stroke.front().y)};
    for (const EnginePoint& p : stroke) {
        b.left = std::min(b.left, double(p.x)), b.right = std::max(b.right, double(p.x));
        b.top = std::min(b.top, double(p.y)), b.bottom = std::max(b.bottom, double(p.y));
    }
    return b;
}

// ---- Lines from the ink's geometry ---------------------------------------------

// The typical height of the strokes that carry letters: dots, commas and
// short dashes are left out by taking the median of the taller half.
double TypicalStrokeHeight(const std::vector<Box>& boxes, const std::vector<int>& which) {
    std::vector<double> heights;
    for (int i : which) heights.push_back(boxes[i].Height());
    if (heights.empty()) return 0;
    std::sort(heights.begin(), heights.end());
    const size_t half = heights.size() / 2;
    return heights[half + (heights.size() - half) / 2];
}

// Groups strokes into lines. The letter strokes (not dots) of a line share a
// band around their baseline: the bands of strokes, each shrunk at top and
// bottom so that ascenders and descenders do not bridge lines, are merged
// where they overlap. Small strokes then join the nearest line.
std::vector<std::vector<int>> SplitLines(const std::vector<Box>& boxes, double typical) {
    std::vector<int> all(boxes.size());
    std::iota(all.begin(), all.end(), 0);
    if (typical <= 0) return {all};
    struct Band {
        double top, bottom;
        std::vector<int> strokes;
    };
    std::vector<int> letters, marks;
    for (int i : all) (boxes[i].Height() >= 0.4 * typical ? letters : marks).push_back(i);
    if (letters.empty()) return {all};
    std::sort(letters.begin(), letters.end(), [&](int a, int b) {
        return boxes[a].top + boxes[a].bottom < boxes[b].top + boxes[b].bottom;
    });
    std::vector<Band> bands;
    for (int i : letters) {
        const Box& b = boxes[i];
        // A stroke much taller than the typical one (a long descender or a
        // loop) counts with its middle only.
        const double shrink = std::max(0.2 * b.Height(), (b.Height() - 1.2 * typical) / 2);
        const double top = b.top + shrink, bottom = b.bottom - shrink;
        if (!bands.empty() && top <= bands.back().bottom) {
            bands.back().bottom = std::max(bands.back().bottom, bottom);
            bands.back().strokes.push_back(i);
        } else {
            bands.push_back({top, bottom, {i}});
        }
    }
    for (int i : marks) {
        const double middle = (boxes[i].top + boxes[i].bottom) / 2;
        size_t best = 0;
        double bestDistance = INFINITY;
        for (size_t k = 0; k < bands.size(); ++k) {
            // A mark above a band (the dot of an i) belongs to it more than
            // one the same distance below (where the next line's dots are).
            const double d = middle < bands[k].top      ? (bands[k].top - middle)
                             : middle > bands[k].bottom ? 1.5 * (middle - bands[k].bottom)
                                                        : 0;
            if (d < bestDistance) bestDistance = d, best = k;
        }
        bands[best].strokes.push_back(i);
    }
    std::vector<std::vector<int>> lines;
    for (Band& band : bands) {
        std::sort(band.strokes.begin(), band.strokes.end());
        lines.push_back(std::move(band.strokes));
    }
    return lines;
}

// ---- Drawing ------------------------------------------------------------------

// The scale a line is drawn at: its typical stroke kTypicalStrokePixels
// high, within the limits, and smaller where the whole line would exceed
// kMaxLinePixels.
double LinePixelsPerMm(const Box& bounds, double typical) {
    const double perMm = std::clamp(kTypicalStrokePixels / typical * kUnitsPerMm, kMinPixelsPerMm, kMaxPixelsPerMm);
    const double pixels = (bounds.Width() / kUnitsPerMm * perMm) * (bounds.Height() / kUnitsPerMm * perMm);
    return pixels > kMaxLinePixels ? perMm * std::sqrt(kMaxLinePixels / pixels) : perMm;
}

struct Bitmap {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // 8-bit gray, 255 white
};

// Maps ink units to the pixels of one line's bitmap.
struct LineFrame {
    double scale = 0;  // pixels per ink unit
    double originX = 0, originY = 0;
    int margin = 0;
    double X(double x) const { return (x - originX) * scale + margin; }
    double Y(double y) const { return (y - originY) * scale + margin; }
};

// An antialiased round pen of radius r along segment a-b.
void DrawSegment(Bitmap& bitmap, double ax, double ay, double bx, double by, double r) {
    const int x0 = std::max(0, int(std::floor(std::min(ax, bx) - r - 1)));
    const int x1 = std::min(bitmap.width - 1, int(std::ceil(std::max(ax, bx) + r + 1)));
    const int y0 = std::max(0, int(std::floor(std::min(ay, by) - r - 1)));
    const int y1 = std::min(bitmap.height - 1, int(std::ceil(std::max(ay, by) + r + 1)));
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    const double reach2 = (r + 0.5) * (r + 0.5);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5 - ax, py = y + 0.5 - ay;
            const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx, ey = py - t * dy, d2 = ex * ex + ey * ey;
            if (d2 >= reach2) continue;  // most of the box: no square root for it
            const double cover = std::min(r + 0.5 - std::sqrt(d2), 1.0);
            unsigned char& pixel = bitmap.pixels[size_t(y) * bitmap.width + x];
            pixel = std::min<unsigned char>(pixel, static_cast<unsigned char>(255 * (1 - cover) + 0.5));
        }
    }
}

struct PathPoint {
    double x = 0, y = 0;
};

// The step of the grid the ink's points lie on: the greatest common divisor
// of the moves between neighbouring points (0 for ink on a fine grid).
long InkGrid(const std::vector<EngineStroke>& strokes, const std::vector<int>& which) {
    long grid = 0;
    for (int i : which) {
        for (size_t k = 1; k < strokes[i].size(); ++k) {
            grid = std::gcd(grid, std::labs(strokes[i][k].x - strokes[i][k - 1].x));
            grid = std::gcd(grid, std::labs(strokes[i][k].y - strokes[i][k - 1].y));
        }
    }
    return grid >= kMinGrid ? grid : 0;
}

// The stroke's points at even steps along its path.
std::vector<PathPoint> EvenlySpaced(const EngineStroke& stroke, double step) {
    std::vector<PathPoint> points{{double(stroke.front().x), double(stroke.front().y)}};
    double carried = 0;  // path length since the last point placed
    for (size_t k = 1; k < stroke.size(); ++k) {
        const double ax = double(stroke[k - 1].x), ay = double(stroke[k - 1].y);
        const double dx = double(stroke[k].x) - ax, dy = double(stroke[k].y) - ay, length = std::hypot(dx, dy);
        if (length == 0) continue;
        double t = step - carried;
        for (; t <= length; t += step) points.push_back({ax + dx * t / length, ay + dy * t / length});
        carried = length - (t - step);
    }
    const PathPoint last{double(stroke.back().x), double(stroke.back().y)};
    if (carried > 0 || points.size() == 1) points.push_back(last);
    return points;
}

// A run of closely spaced points smoothed with a Gaussian of the given
// deviation (ink units). The window narrows towards the run's ends so that
// they stay in place.
void AppendSmoothedRun(const EngineStroke& run, double sigma, std::vector<PathPoint>& out) {
    const double step = sigma / 3;
    const std::vector<PathPoint> even = EvenlySpaced(run, step);
    const int n = int(even.size()), reach = int(std::ceil(2.5 * sigma / step));
    std::vector<double> weights(reach + 1);
    for (int j = 0; j <= reach; ++j) weights[j] = std::exp(-0.5 * std::pow(j * step / sigma, 2));
    for (int i = 0; i < n; ++i) {
        const int w = std::min({reach, i, n - 1 - i});
        double x = 0, y = 0, total = 0;
        for (int j = -w; j <= w; ++j) {
            x += weights[std::abs(j)] * even[i + j].x;
            y += weights[std::abs(j)] * even[i + j].y;
            total += weights[std::abs(j)];
        }
        out.push_back({x / total, y / total});
    }
}

// The stroke's path with the rounding noise of its closely spaced points
// smoothed away. Moves longer than a few deviations are straight lines the
// pen drew (or paths joined into one stroke) whose ends are corners: they are
// kept as they are, and the runs between them are smoothed on their own.
std::vector<PathPoint> SmoothedPath(const EngineStroke& stroke, double sigma) {
    std::vector<PathPoint> path;
    if (sigma <= 0 || stroke.size() < 3) {
        for (const EnginePoint& p : stroke) path.push_back({double(p.x), double(p.y)});
        return path;
    }
    const double longMove = 3 * sigma;
    EngineStroke run{stroke.front()};
    for (size_t k = 1; k <= stroke.size(); ++k) {
        const bool end = k == stroke.size();
        if (!end && std::hypot(double(stroke[k].x - stroke[k - 1].x), double(stroke[k].y - stroke[k - 1].y)) <= longMove) {
            run.push_back(stroke[k]);
            continue;
        }
        AppendSmoothedRun(run, sigma, path);
        if (!end) run = {stroke[k]};
    }
    return path;
}

Bitmap DrawLine(const std::vector<EngineStroke>& strokes, const std::vector<int>& which, const LineFrame& frame,
                const Box& bounds, double penRadius, double smoothing) {
    Bitmap bitmap;
    bitmap.width = int(std::ceil(bounds.Width() * frame.scale)) + 2 * frame.margin + 1;
    bitmap.height = int(std::ceil(bounds.Height() * frame.scale)) + 2 * frame.margin + 1;
    bitmap.pixels.assign(size_t(bitmap.width) * bitmap.height, 255);
    for (int i : which) {
        const std::vector<PathPoint> path = SmoothedPath(strokes[i], smoothing);
        for (size_t k = 0; k < path.size(); ++k) {
            const PathPoint& a = path[k];
            const PathPoint& b = path[k + 1 < path.size() ? k + 1 : k];
            DrawSegment(bitmap, frame.X(a.x), frame.Y(a.y), frame.X(b.x), frame.Y(b.y), penRadius);
        }
    }
    return bitmap;
}

// ---- Reading a line ------------------------------------------------------------------

// The network's output for one word: per time step, the probability it gave
// each single-byte character (those it gave at least 1 %), and last that of
// the blank (a space counts as a blank). Characters of more than one byte
// never make part of a spelling that is weighed, so they are left out.
constexpr size_t kBlank = 256;
using TimeStep = std::array<float, kBlank + 1>;
using TimeSteps = std::vector<TimeStep>;

struct PixelWord {
    std::string text;
    double left = 0, right = 0;  // bitmap pixels
    TimeSteps steps;             // kept for free text only
    double confidence = 0;
};

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Tesseract's model reads printed typography; a hand writes one apostrophe,
// one quote mark and one dash, so their typeset forms go back to ASCII.
std::string PlainPunctuation(std::string text) {
    static const std::pair<const char*, const char*> kPlain[] = {
        {"\u2018", "'"}, {"\u2019", "'"}, {"\u201C", "\""}, {"\u201D", "\""},
        {"\u2013", "-"}, {"\u2014", "-"}, {"\u2212", "-"}};
    for (const auto& [typeset, plain] : kPlain) {
        for (size_t at = text.find(typeset); at != std::string::npos; at = text.find(typeset, at)) {
            text.replace(at, std::char_traits<char>::length(typeset), plain);
            at += std::char_traits<char>::length(plain);
        }
    }
    // A handwritten comma after a word is now and then read as a closing
    // guillemet, which a hand writing English does not write.
    constexpr std::string_view kGuillemet = "\u00BB";
    if (text.size() > kGuillemet.size() && text.ends_with(kGuillemet) &&
        std::isalnum(static_cast<unsigned char>(text[text.size() - kGuillemet.size() - 1])))
        text.replace(text.size() - kGuillemet.size(), kGuillemet.size(), ",");
    return text;
}

// ---- Word correction -------------------------------------------------------------

// Probability mass of the characters the network did not list.
constexpr double kUnlistedProbability = 0.002;
// Prior weights (natural log) of a reading that is a dictionary word, and
// one that is among the commonest words.
constexpr double kDictionaryWeight = 4.0;
constexpr double kCommonWeight = 2.0;
// Added to the common-word weight for the commonest word, falling with the
// logarithm of the rank to nothing at the last of the common words.
constexpr double kCommonRankWeight = 3.0;
constexpr int kCommonCount = 99;
// Taken from a reading that is no dictionary word: such a reading is most
// often a misread, so a dictionary word a little less likely wins over it.
constexpr double kNonWordPenalty = 4.0;

double StepProbability(const TimeStep& step, size_t label) {
    return std::max(double(step[label]), kUnlistedProbability);
}

// Log-probability that the network's time steps spell text (CTC: each
// character held for one or more steps, blanks between and around).
double SpellingLogProbability(const TimeSteps& steps, const std::string& text) {
    std::vector<size_t> labels{kBlank};
    for (char c : text) labels.push_back(static_cast<unsigned char>(c)), labels.push_back(kBlank);
    const size_t n = labels.size();
    if (steps.empty()) return -1e9;
    std::vector<double> alpha(n, 0), next(n);
    alpha[0] = StepProbability(steps[0], labels[0]);
    if (n > 1) alpha[1] = StepProbability(steps[0], labels[1]);
    double logScale = 0;
    for (size_t t = 1; t < steps.size(); ++t) {
        for (size_t s = 0; s < n; ++s) {
            double sum = alpha[s] + (s >= 1 ? alpha[s - 1] : 0);
            if (s >= 2 && labels[s] != kBlank && labels[s] != labels[s - 2]) sum += alpha[s - 2];
            next[s] = sum * StepProbability(steps[t], labels[s]);
        }
        double total = 0;
        for (double a : next) total += a;
        if (total <= 0) return -1e9;
        for (size_t s = 0; s < n; ++s) alpha[s] = next[s] / total;
        logScale += std::log(total);
    }
    const double end = alpha[n - 1] + (n >= 2 ? alpha[n - 2] : 0);
    return end > 0 ? logScale + std::log(end) : -1e9;
}

// The commonest words of English, most frequent first: a reading that makes
// one of them is preferred over an equally likely reading that does not, the
// more so the more frequent the word. Answers the rank, -1 for other words.
int CommonWordRank(const std::string& lower) {
    static const char* const kCommon[] = {
        "the", "of", "and", "to", "a", "in", "is", "that", "for", "it", "as", "was", "with", "be", "by", "on", "not",
        "he", "i", "this", "are", "or", "his", "from", "at", "which", "but", "have", "an", "had", "they", "you",
        "were", "their", "one", "all", "we", "can", "her", "has", "there", "been", "if", "more", "when", "will",
        "would", "who", "so", "no", "she", "other", "its", "into", "than", "do", "time", "only", "them", "some",
        "could", "new", "these", "two", "up", "out", "my", "about", "what", "said", "like", "then", "year", "over",
        "also", "after", "any", "did", "our", "how", "just", "me", "day", "way", "him", "now", "well", "see", "use",
        "get", "your", "know", "make", "come", "does", "here", "us", "go", "am"};
    static_assert(std::size(kCommon) == kCommonCount);
    for (size_t k = 0; k < std::size(kCommon); ++k)
        if (lower == kCommon[k]) return int(k);
    return -1;
}

bool IsCommonWord(const std::string& lower) { return CommonWordRank(lower) >= 0; }

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Gives candidate (lower case) the case of the word it replaces: all capitals,
// a leading capital, or lower case.
std::string WithCaseOf(const std::string& candidate, const std::string& original) {
    const bool allUpper = original.size() > 1 && std::all_of(original.begin(), original.end(), [](char c) {
                              return std::isupper(static_cast<unsigned char>(c));
                          });
    std::string out = candidate;
    if (allUpper) {
        for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    } else if (!out.empty() && std::isupper(static_cast<unsigned char>(original.front()))) {
        out.front() = char(std::toupper(static_cast<unsigned char>(out.front())));
    }
    return out;
}

// Spellings one edit (a letter left out, added or changed) from word, with
// the letters the network saw anywhere in the word.
std::vector<std::string> OneEditAway(const std::string& word, const std::string& letters) {
    std::vector<std::string> out;
    for (size_t i = 0; i <= word.size(); ++i) {
        if (i < word.size()) out.push_back(word.substr(0, i) + word.substr(i + 1));
        for (char c : letters) {
            out.push_back(word.substr(0, i) + c + word.substr(i));
            if (i < word.size() && c != word[i]) out.push_back(word.substr(0, i) + c + word.substr(i + 1));
        }
    }
    return out;
}

// One word as a reader read it, with the network output behind it.
struct Reading {
    const std::string& text;
    const TimeSteps& steps;
};

// A reading cut into its letters and what stands around them. core is empty
// when the reading is no word of letters to correct (digits in it, or fewer
// than two letters).
struct WordParts {
    std::string prefix, core, suffix;
};

WordParts PartsOf(const std::string& read) {
    static constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const size_t first = read.find_first_of(kLetters);
    if (first == std::string::npos || read.find_first_of("0123456789") != std::string::npos) return {read, {}, {}};
    const size_t last = read.find_last_of(kLetters);
    WordParts parts{read.substr(0, first), read.substr(first, last - first + 1), read.substr(last + 1)};
    if (parts.core.size() < 2 || !std::all_of(parts.core.begin(), parts.core.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c));
        }))
        return {read, {}, {}};
    return parts;
}

// The dictionary, asked for one line's readings. Answers are remembered: the
// same spellings come up for both readers' readings of a word and in both
// passes over a line, and a lookup costs Tesseract more than the weighing.
class WordCheck {
public:
    explicit WordCheck(const tesseract::TessBaseAPI& api) : api_(api) {}

    // Whether lower, or lower with the case of core, is a dictionary word.
    bool Valid(const std::string& lower, const std::string& core) {
        if (Known(lower)) return true;
        const std::string cased = WithCaseOf(lower, core);
        return cased != lower && Known(cased);
    }

private:
    bool Known(const std::string& word) {
        auto [it, added] = known_.try_emplace(word, false);
        if (added) it->second = api_.IsValidWord(word.c_str()) != 0;
        return it->second;
    }

    const tesseract::TessBaseAPI& api_;
    std::unordered_map<std::string, bool> known_;
};

// A spelling the readers may have meant, its letters in lower case (empty
// when it is no word to weigh against the dictionary), and whether those are
// a dictionary word.
struct Candidate {
    std::string text;
    std::string lower;
    bool valid = false;
};

// Reads a word again against the dictionary, with one reader or with two
// that read the same ink. The candidates are what each reader read and, for
// a reading of letters, the spellings one edit from it (a letter left out,
// added or changed, with the letters the networks saw anywhere in the word),
// or two changed letters when the reading is no word at all. The one most
// likely under the readers' own output (the mean of their log-probabilities)
// wins, once dictionary words and common words get their prior weight and a
// reading that is no word pays its penalty. A reading that is already a
// dictionary word only gives way to a common word, or to what the other
// reader read: the dictionary holds many rare words that a misread often
// makes.
struct Choice {
    std::string text;
    double margin = INFINITY;  // of its score over the next candidate's
};

Choice BestReading(WordCheck& dictionary, const std::vector<Reading>& readings) {
    std::vector<WordParts> parts;
    for (const Reading& r : readings) parts.push_back(PartsOf(r.text));
    if (readings.size() == 1 && parts[0].core.empty()) return {readings[0].text};
    std::string letters;
    for (char c = 'a'; c <= 'z'; ++c)
        for (const Reading& r : readings)
            if (std::any_of(r.steps.begin(), r.steps.end(), [&](const TimeStep& step) { return step[size_t(c)] > 0; })) {
                letters += c;
                break;
            }
    for (const WordParts& p : parts)
        for (char c : Lower(p.core))
            if (letters.find(c) == std::string::npos) letters += c;
    std::vector<Candidate> candidates;
    for (size_t k = 0; k < readings.size(); ++k) {
        const std::string lower = Lower(parts[k].core);
        candidates.push_back({readings[k].text, lower, !lower.empty() && dictionary.Valid(lower, parts[k].core)});
    }
    for (size_t k = 0; k < readings.size(); ++k) {
        const WordParts& p = parts[k];
        if (p.core.empty()) continue;
        const std::string original = candidates[k].lower;  // a copy: candidates grows below
        const bool originalValid = candidates[k].valid;
        std::vector<std::string> spellings = OneEditAway(original, letters);
        if (!originalValid) {
            // A reading that is no word at all may have two letters wrong.
            for (size_t i = 0; i < original.size(); ++i)
                for (size_t j = i + 1; j < original.size(); ++j)
                    for (char a : letters)
                        for (char b : letters) {
                            if (a == original[i] || b == original[j]) continue;
                            std::string two = original;
                            two[i] = a, two[j] = b;
                            spellings.push_back(std::move(two));
                        }
        }
        std::sort(spellings.begin(), spellings.end());
        spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
        for (const std::string& spelling : spellings) {
            if (spelling.empty() || spelling == original) continue;
            if (originalValid && !IsCommonWord(spelling)) continue;
            if (!dictionary.Valid(spelling, p.core)) continue;
            candidates.push_back({p.prefix + WithCaseOf(spelling, p.core) + p.suffix, spelling, true});
        }
    }
    auto Prior = [&](const Candidate& c) {
        if (c.lower.empty()) return 0.0;
        if (!c.valid) return -kNonWordPenalty;
        double prior = kDictionaryWeight;
        if (const int rank = CommonWordRank(c.lower); rank >= 0)
            prior += kCommonWeight +
                     kCommonRankWeight * std::log(double(kCommonCount) / (rank + 1)) / std::log(double(kCommonCount));
        return prior;
    };
    size_t best = 0;
    double bestScore = -INFINITY, nextScore = -INFINITY;
    for (size_t k = 0; k < candidates.size(); ++k) {
        const Candidate& c = candidates[k];
        if (std::any_of(candidates.begin(), candidates.begin() + k,
                        [&](const Candidate& earlier) { return earlier.text == c.text; }))
            continue;
        double likelihood = 0;
        for (const Reading& r : readings) likelihood += SpellingLogProbability(r.steps, c.text);
        const double score = likelihood / double(readings.size()) + Prior(c);
        if (score > bestScore) nextScore = bestScore, bestScore = score, best = k;
        else nextScore = std::max(nextScore, score);
    }
    return {candidates[best].text, bestScore - nextScore};
}

// keepSteps: each word keeps the network's output behind it, for reading it
// again against the dictionary.
std::vector<PixelWord> ReadWords(tesseract::TessBaseAPI& api, const Bitmap& bitmap, int dpi,
                                 tesseract::PageSegMode mode, bool keepSteps) {
    api.SetPageSegMode(mode);
    api.SetImage(bitmap.pixels.data(), bitmap.width, bitmap.height, 1, bitmap.width);
    api.SetSourceResolution(dpi);
    std::vector<PixelWord> words;
    if (api.Recognize(nullptr) != 0) return words;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return words;
    do {
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!text || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) continue;
        std::string word = PlainPunctuation(Trimmed(text.get()));
        if (word.empty()) continue;
        TimeSteps steps;
        if (keepSteps) {
            if (const auto* raw = it->GetRawLSTMTimesteps()) {
                for (const auto& symbol : *raw)
                    for (const auto& step : symbol) {
                        TimeStep& table = steps.emplace_back();
                        table.fill(0);
                        for (const auto& [character, probability] : step) {
                            const size_t length = std::strlen(character);
                            if (length == 0 || (length == 1 && character[0] == ' ')) table[kBlank] += probability;
                            else if (length == 1) table[static_cast<unsigned char>(character[0])] += probability;
                        }
                    }
            }
        }
        words.push_back({std::move(word), double(left), double(right), std::move(steps), it->Confidence(tesseract::RIL_WORD)});
    } while (it->Next(tesseract::RIL_WORD));
    std::sort(words.begin(), words.end(), [](const PixelWord& a, const PixelWord& b) { return a.left < b.left; });
    // Neighbouring boxes that overlap are cut where the overlap's middle is.
    for (size_t k = 1; k < words.size(); ++k) {
        if (words[k].left < words[k - 1].right) {
            const double cut = (words[k].left + words[k - 1].right) / 2;
            words[k - 1].right = cut;
            words[k].left = cut;
        }
    }
    return words;
}

// The word of other that covers the same ink as each word of words (-1 for
// none): the two must be each other's largest overlap and share most of the
// span they cover together.
std::vector<int> SameInk(const std::vector<PixelWord>& words, const std::vector<PixelWord>& other) {
    auto Overlap = [](const PixelWord& a, const PixelWord& b) {
        return std::max(0.0, std::min(a.right, b.right) - std::max(a.left, b.left));
    };
    auto Largest = [&](const PixelWord& w, const std::vector<PixelWord>& in) {
        int best = -1;
        double most = 0;
        for (size_t k = 0; k < in.size(); ++k)
            if (const double o = Overlap(w, in[k]); o > most) most = o, best = int(k);
        return best;
    };
    std::vector<int> same(words.size(), -1);
    for (size_t k = 0; k < words.size(); ++k) {
        const int j = Largest(words[k], other);
        if (j < 0 || Largest(other[j], words) != int(k)) continue;
        const double both = std::max(words[k].right, other[j].right) - std::min(words[k].left, other[j].left);
        if (both > 0 && Overlap(words[k], other[j]) >= kMinSharedSpan * both) same[k] = j;
    }
    return same;
}

// Reads each word again against the dictionary, on the first reader's
// output alone. Answers, for each word, whether it was a close call: its best
// spelling led the next by little, or Tesseract had little confidence in it.
std::vector<bool> CorrectWords(WordCheck& dictionary, std::vector<PixelWord>& words) {
    std::vector<bool> close(words.size());
    for (size_t k = 0; k < words.size(); ++k) {
        Choice best = BestReading(dictionary, {{words[k].text, words[k].steps}});
        close[k] = best.margin < kCloseCallMargin || words[k].confidence < kCloseCallConfidence;
        words[k].text = std::move(best.text);
    }
    return close;
}

// Reads the close calls again, each together with what the second reader
// read from the same ink where it read the same word span; read holds the
// first reader's own readings, before correction.
void CorrectCloseCalls(WordCheck& dictionary, std::vector<PixelWord>& words,
                       const std::vector<std::string>& read, const std::vector<bool>& close,
                       const std::vector<PixelWord>& second) {
    const std::vector<int> same = SameInk(words, second);
    for (size_t k = 0; k < words.size(); ++k) {
        if (!close[k] || same[k] < 0) continue;
        const PixelWord& other = second[same[k]];
        words[k].text = BestReading(dictionary, {{read[k], words[k].steps}, {other.text, other.steps}}).text;
    }
}

// The word that owns each stroke of which (an index into words, which must
// not be empty): the one holding most of its points, each point counting for
// the word box nearest to it.
std::vector<size_t> StrokeOwners(const std::vector<EngineStroke>& strokes, const std::vector<int>& which,
                                 const LineFrame& frame, const std::vector<PixelWord>& words) {
    std::vector<size_t> owners;
    for (int i : which) {
        std::vector<size_t> votes(words.size(), 0);
        for (const EnginePoint& p : strokes[i]) {
            const double x = frame.X(p.x);
            size_t best = 0;
            double bestDistance = INFINITY;
            for (size_t k = 0; k < words.size(); ++k) {
                const double d = x < words[k].left ? words[k].left - x : x > words[k].right ? x - words[k].right : 0;
                if (d < bestDistance) bestDistance = d, best = k;
            }
            ++votes[best];
        }
        owners.push_back(size_t(std::max_element(votes.begin(), votes.end()) - votes.begin()));
    }
    return owners;
}

// One line's ink and how it is drawn for reading.
struct LineInk {
    const std::vector<EngineStroke>& strokes;
    const std::vector<Box>& boxes;  // of every stroke
    const std::vector<int>& members;
    LineFrame frame;
    Box bounds;
    double penRadius = 0, smoothing = 0;
};

// What the second reader reads from the close calls' ink. The strokes of
// each run of neighbouring close calls are drawn on their own, at the line's
// scale and between the line's top and bottom, and read as a raw line (no
// layout analysis to redo), so that the larger network spends no time on
// words the first read with confidence. A line of close calls only is read
// whole.
std::vector<PixelWord> ReadCloseCalls(tesseract::TessBaseAPI& api, const LineInk& ink, const Bitmap& bitmap, int dpi,
                                      tesseract::PageSegMode mode, const std::vector<PixelWord>& words,
                                      const std::vector<bool>& close) {
    if (std::all_of(close.begin(), close.end(), [](bool c) { return c; }))
        return ReadWords(api, bitmap, dpi, mode, true);
    const std::vector<size_t> owners = StrokeOwners(ink.strokes, ink.members, ink.frame, words);
    std::vector<PixelWord> out;
    for (size_t first = 0; first < words.size();) {
        if (!close[first]) {
            ++first;
            continue;
        }
        size_t last = first;
        while (last + 1 < words.size() && close[last + 1]) ++last;
        std::vector<int> run;
        Box box{INFINITY, ink.bounds.top, -INFINITY, ink.bounds.bottom};
        for (size_t n = 0; n < ink.members.size(); ++n) {
            if (owners[n] < first || owners[n] > last) continue;
            const int i = ink.members[n];
            run.push_back(i);
            box.left = std::min(box.left, ink.boxes[i].left), box.right = std::max(box.right, ink.boxes[i].right);
        }
        first = last + 1;
        if (run.empty()) continue;
        const LineFrame frame{ink.frame.scale, box.left, ink.frame.originY, kRawLineMargin};
        const double shift = ink.frame.X(box.left) - frame.X(box.left);
        const Bitmap drawn = DrawLine(ink.strokes, run, frame, box, ink.penRadius, ink.smoothing);
        for (PixelWord& w : ReadWords(api, drawn, dpi, tesseract::PSM_RAW_LINE, true)) {
            w.left += shift, w.right += shift;
            out.push_back(std::move(w));
        }
    }
    return out;
}

bool HasLetterOrDigit(const std::string& utf8) {
    // Bytes from 0x80 belong to characters beyond ASCII: letters of other
    // scripts count as letters.
    return std::any_of(utf8.begin(), utf8.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80); });
}

// Share of the ink's pixels whose column lies inside a word box.
double InkCovered(const Bitmap& bitmap, const std::vector<PixelWord>& words) {
    size_t ink = 0, inside = 0;
    for (int x = 0; x < bitmap.width; ++x) {
        size_t column = 0;
        for (int y = 0; y < bitmap.height; ++y) column += bitmap.pixels[size_t(y) * bitmap.width + x] < 128;
        if (column == 0) continue;
        ink += column;
        for (const PixelWord& w : words) {
            if (x + 0.5 >= w.left && x + 0.5 <= w.right) {
                inside += column;
                break;
            }
        }
    }
    return ink ? double(inside) / double(ink) : 1.0;
}

// Gives each stroke to the word whose box holds most of its points (nearest
// box for points outside all), then folds words no stroke chose into their
// nearest neighbour, so that every word has ink and all ink has a word.
std::vector<EngineWord> AssignStrokes(const std::vector<EngineStroke>& strokes, const std::vector<int>& which,
                                      const LineFrame& frame, std::vector<PixelWord> words) {
    std::vector<std::vector<int>> owned(words.size());
    const std::vector<size_t> owners = StrokeOwners(strokes, which, frame, words);
    for (size_t n = 0; n < which.size(); ++n) owned[owners[n]].push_back(which[n]);
    std::vector<EngineWord> out;
    std::string pending;  // text of inkless words waiting for a word with ink
    for (size_t k = 0; k < words.size(); ++k) {
        if (owned[k].empty()) {
            if (!out.empty()) out.back().text += " " + words[k].text;
            else pending += (pending.empty() ? "" : " ") + words[k].text;
            continue;
        }
        EngineWord word{pending.empty() ? words[k].text : pending + " " + words[k].text, owned[k]};
        pending.clear();
        std::sort(word.strokes.begin(), word.strokes.end());
        out.push_back(std::move(word));
    }
    return out;
}

// ---- Full stops ------------------------------------------------------------------

// A full stop is a dot: a stroke this small beside the typical one.
constexpr double kMaxDotToStroke = 0.15;
// ... whose middle lies no higher above the baseline than this share of the
// typical stroke (the lower part of the small letters' band).
constexpr double kMaxDotRise = 0.35;
// A comma: a mark at least this tall beside the typical stroke (full stops
// were at most 0.18 high), at most this tall and this wide.
constexpr double kMinCommaToStroke = 0.19;
constexpr double kMaxCommaToStroke = 0.45;
constexpr double kMaxCommaWidthToStroke = 0.2;

// The baseline of a line: the lower edge of the band where its ink is dense
// (the small letters' band; ascenders, descenders and capitals thin out
// above and below it). Ink length is counted per row of a fortieth of the
// typical stroke.
double Baseline(const std::vector<EngineStroke>& strokes, const std::vector<Box>& boxes,
                const std::vector<int>& members, double typical) {
    double top = INFINITY, bottom = -INFINITY;
    for (int i : members) top = std::min(top, boxes[i].top), bottom = std::max(bottom, boxes[i].bottom);
    const double row = typical / 40;
    if (!(row > 0) || !(bottom > top)) return NAN;
    const int rows = int((bottom - top) / row) + 1;
    std::vector<double> ink(rows, 0);
    for (int i : members) {
        for (size_t k = 1; k < strokes[i].size(); ++k) {
            const EnginePoint &a = strokes[i][k - 1], &b = strokes[i][k];
            const int r = std::clamp(int((double(a.y + b.y) / 2 - top) / row), 0, rows - 1);
            ink[r] += std::hypot(double(b.x - a.x), double(b.y - a.y));
        }
    }
    std::vector<double> smooth(rows, 0);
    for (int r = 0; r < rows; ++r)
        for (int j = std::max(0, r - 2); j <= std::min(rows - 1, r + 2); ++j) smooth[r] += ink[j];
    const int peak = int(std::max_element(smooth.begin(), smooth.end()) - smooth.begin());
    int edge = peak;
    while (edge + 1 < rows && smooth[edge + 1] >= 0.5 * smooth[peak]) ++edge;
    return top + (edge + 1) * row;
}

// Tesseract reads a small dot after a word as a dash, a colon or nothing when
// it sits a little above the line, as hands often place it. A dot that ends
// a word (nothing of the line above or below it, the word's other ink to its
// left) and does not rise above the lower part of the small letters is a
// full stop. A taller mark there that Tesseract read as a full stop is a
// comma.
void MarkFullStops(const std::vector<EngineStroke>& strokes, const std::vector<Box>& boxes,
                   const std::vector<int>& members, double typical, std::vector<EngineWord>& words) {
    const double baseline = Baseline(strokes, boxes, members, typical);
    if (std::isnan(baseline)) return;
    for (EngineWord& word : words) {
        if (word.text.empty() || word.strokes.size() < 2) continue;
        int dot = word.strokes.front();
        for (int i : word.strokes)
            if (boxes[i].right > boxes[dot].right) dot = i;
        const Box& d = boxes[dot];
        const double middle = (d.top + d.bottom) / 2;
        const bool alone = std::none_of(members.begin(), members.end(), [&](int i) {
            return i != dot && boxes[i].left <= d.right && boxes[i].right >= d.left;
        });
        if (!alone) continue;
        // A full stop is small both ways; a mark as narrow but taller at the
        // end of a word is a comma, though Tesseract often reads it as '.'.
        if (word.text.back() == '.' && d.Height() > kMinCommaToStroke * typical &&
            d.Height() <= kMaxCommaToStroke * typical && d.Width() <= kMaxCommaWidthToStroke * typical) {
            word.text.back() = ',';
            continue;
        }
        if (d.Width() > kMaxDotToStroke * typical || d.Height() > kMaxDotToStroke * typical) continue;
        if (middle < baseline - kMaxDotRise * typical || middle > baseline + kMaxDotToStroke * typical) continue;
        const char last = word.text.back();
        if (last == '.' || last == '!' || last == '?') continue;
        // A comma stays: its tail can be as short as a dot. A colon or
        // semicolon read from a lone dot was a full stop.
        if (std::strchr("-:;_~", last)) word.text.back() = '.';
        else if (std::isalnum(static_cast<unsigned char>(last)) || last == ')') word.text += '.';
    }
}

// ---- Tesseract readers ----------------------------------------------------------------

class TempFile {
public:
    explicit TempFile(const std::vector<std::string>& lines) {
        if (lines.empty()) return;
        char name[] = "/tmp/scribova-words-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        close(fd);
        path_ = name;
        std::ofstream out(path_);
        for (const std::string& line : lines) out << line << '\n';
    }
    ~TempFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string ReaderKey(const EngineRestriction& r) {
    std::string key = r.language + '\x1f';
    for (const std::string& w : r.userWords) key += w + '\x1e';
    key += '\x1f';
    for (const std::string& p : r.userPatterns) key += p + '\x1e';
    return key;
}

// The folder of the second model: SCRIBOVA_SECOND_MODEL when set (empty to
// read with the system's model alone), else "scribova-tessdata" beside this
// library, where the build unpacks it.
std::filesystem::path SecondModelFolder() {
    if (const char* folder = std::getenv("SCRIBOVA_SECOND_MODEL")) return folder;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SecondModelFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    return std::filesystem::path(info.dli_fname).parent_path() / "scribova-tessdata";
}

// One reader per model: the system's model, and a second, larger one where
// it is installed. Free text is read by the first; the words where that
// leaves a close call are read by the second too, and weighed by both.
struct Readers {
    std::unique_ptr<tesseract::TessBaseAPI> first;
    std::unique_ptr<tesseract::TessBaseAPI> second;
};

class TesseractEngine final : public RecognitionEngine {
public:
    bool Prepare(const EngineRestriction& restriction, std::string& why) override {
        std::lock_guard lock(mutex_);
        return Reader(restriction, why) != nullptr;
    }

    EngineResult Recognize(const std::vector<EngineStroke>& given, long lineHeight,
                           const EngineRestriction& restriction) override {
        std::lock_guard lock(mutex_);
        EngineResult result;
        std::string why;
        const Readers* readers = Reader(restriction, why);
        std::vector<EngineStroke> strokes = given;
        std::vector<int> usable;
        for (size_t i = 0; i < strokes.size(); ++i) {
            if (!strokes[i].empty()) usable.push_back(int(i));
        }
        if (readers == nullptr || usable.empty()) {
            result.unrecognised = usable;
            return result;
        }
        std::vector<Box> boxes(strokes.size());
        for (int i : usable) boxes[i] = BoundsOf(strokes[i]);
        double typical = TypicalStrokeHeight(boxes, usable);
        if (typical <= 0) typical = double(lineHeight);
        if (typical <= 0) typical = 5 * kUnitsPerMm;
        readers->first->SetVariable("tessedit_char_whitelist", restriction.whitelist.c_str());
        for (const std::vector<int>& line : SplitLines(Subset(boxes, usable), typical)) {
            std::vector<int> members;
            for (int k : line) members.push_back(usable[k]);
            std::sort(members.begin(), members.end());
            ReadLine(*readers, strokes, boxes, members, restriction, result);
        }
        std::sort(result.unrecognised.begin(), result.unrecognised.end());
        return result;
    }

private:
    static std::vector<Box> Subset(const std::vector<Box>& boxes, const std::vector<int>& which) {
        std::vector<Box> out;
        for (int i : which) out.push_back(boxes[i]);
        return out;
    }

    void ReadLine(const Readers& readers, const std::vector<EngineStroke>& strokes, const std::vector<Box>& boxes,
                  const std::vector<int>& members, const EngineRestriction& restriction, EngineResult& result) {
        Box bounds = boxes[members.front()];
        for (int i : members) {
            bounds.left = std::min(bounds.left, boxes[i].left), bounds.right = std::max(bounds.right, boxes[i].right);
            bounds.top = std::min(bounds.top, boxes[i].top), bounds.bottom = std::max(bounds.bottom, boxes[i].bottom);
        }
        const double typical = std::max(1.0, TypicalStrokeHeight(boxes, members));
        const double pixelsPerMm = LinePixelsPerMm(bounds, typical);
        LineFrame frame{pixelsPerMm / kUnitsPerMm, bounds.left, bounds.top, kLineMargin};
        const double penRadius = std::max(kMinPenPixels, kPenToStroke * typical * frame.scale) / 2;
        const double smoothing =
            std::max(kSmoothingToStroke * typical,
                     std::min(kSmoothingToGrid * double(InkGrid(strokes, members)), kMaxGridToStroke * typical));
        const int dpi = int(std::lround(pixelsPerMm * 25.4));
        tesseract::PageSegMode mode =
            restriction.singleCharacter ? tesseract::PSM_SINGLE_CHAR : tesseract::PSM_SINGLE_LINE;
        const bool freeText = restriction.whitelist.empty() && !restriction.singleCharacter;
        Bitmap bitmap = DrawLine(strokes, members, frame, bounds, penRadius, smoothing);
        std::vector<PixelWord> words = ReadWords(*readers.first, bitmap, dpi, mode, freeText);
        if (!restriction.singleCharacter && InkCovered(bitmap, words) < kMinInkCovered) {
            LineFrame raw = frame;
            raw.margin = kRawLineMargin;
            Bitmap rawBitmap = DrawLine(strokes, members, raw, bounds, penRadius, smoothing);
            std::vector<PixelWord> rawWords =
                ReadWords(*readers.first, rawBitmap, dpi, tesseract::PSM_RAW_LINE, freeText);
            if (InkCovered(rawBitmap, rawWords) > InkCovered(bitmap, words)) {
                frame = raw;
                words = std::move(rawWords);
                bitmap = std::move(rawBitmap);
                mode = tesseract::PSM_RAW_LINE;
            }
        }
        if (freeText) {
            // The second reader reads only the first one's close calls: it
            // takes longer than the first.
            std::vector<std::string> read;
            for (const PixelWord& w : words) read.push_back(w.text);
            WordCheck dictionary(*readers.first);
            const std::vector<bool> close = CorrectWords(dictionary, words);
            if (readers.second && std::find(close.begin(), close.end(), true) != close.end()) {
                const LineInk ink{strokes, boxes, members, frame, bounds, penRadius, smoothing};
                CorrectCloseCalls(dictionary, words, read, close,
                                  ReadCloseCalls(*readers.second, ink, bitmap, dpi, mode, words, close));
            }
        }
        if (restriction.singleCharacter && words.size() > 1) {
            for (size_t k = 1; k < words.size(); ++k) words[0].text += words[k].text;
            words[0].right = words.back().right;
            words.resize(1);
        }
        // Tesseract reads a stray line as "-" or "|": ink read as marks alone,
        // without a letter or a digit, is a drawing rather than text.
        if (std::none_of(words.begin(), words.end(), [](const PixelWord& w) { return HasLetterOrDigit(w.text); })) {
            result.unrecognised.insert(result.unrecognised.end(), members.begin(), members.end());
            return;
        }
        std::vector<EngineWord> lineWords = AssignStrokes(strokes, members, frame, std::move(words));
        if (freeText) MarkFullStops(strokes, boxes, members, typical, lineWords);
        result.lines.push_back({std::move(lineWords), members});
    }

    // The readers for the restriction's language and word list, made once.
    const Readers* Reader(const EngineRestriction& restriction, std::string& why) {
        const std::string key = ReaderKey(restriction);
        if (auto found = readers_.find(key); found != readers_.end()) return &found->second;
        TempFile words(restriction.userWords), patterns(restriction.userPatterns);
        Readers readers;
        readers.first = StartReader(nullptr, restriction.language, words, patterns);
        if (!readers.first) {
            why = "Tesseract has no data for the language '" + restriction.language + "'";
            return nullptr;
        }
        const std::filesystem::path second = SecondModelFolder();
        if (!second.empty() && std::filesystem::exists(second / (restriction.language + ".traineddata")))
            readers.second = StartReader(second.c_str(), restriction.language, words, patterns);
        return &readers_.emplace(key, std::move(readers)).first->second;
    }

    static std::unique_ptr<tesseract::TessBaseAPI> StartReader(const char* dataPath, const std::string& language,
                                                               const TempFile& words, const TempFile& patterns) {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        std::vector<std::string> names = {"debug_file", "textord_noise_rejrows", "textord_noise_rejwords"};
        std::vector<std::string> values = {"/dev/null", "0", "0"};
        if (!words.Path().empty()) names.push_back("user_words_file"), values.push_back(words.Path());
        if (!patterns.Path().empty()) names.push_back("user_patterns_file"), values.push_back(patterns.Path());
        if (api->Init(dataPath, language.c_str(), tesseract::OEM_DEFAULT, nullptr, 0, &names, &values, false) != 0)
            return nullptr;
        api->SetVariable("lstm_choice_mode", "1");
        api->SetVariable("textord_noise_rejrows", "0");
        api->SetVariable("textord_noise_rejwords", "0");
        return api;
    }

    std::mutex mutex_;
    std::map<std::string, Readers> readers_;
};

}  // namespace
}  // namespace win::ink

extern "C" __attribute__((visibility("default"))) win::ink::RecognitionEngine* ScribovaCreateRecognitionEngine() {
    return new (std::nothrow) win::ink::TesseractEngine;
}
