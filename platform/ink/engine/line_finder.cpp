#include "platform/ink/engine/line_finder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace win::ink {
namespace {

// A stroke is a mark (a dot, a comma, a dash) rather than part of a letter
// when it is lower than this share of the letter strokes around it.
constexpr double kMarkToLetter = 0.4;
// How many neighbours tell the size of the writing around a stroke, and
// above how many strokes the page's own size is used instead (the pairwise
// search grows with the square of the count).
constexpr size_t kNeighbours = 10;
constexpr size_t kMaxStrokesForLocalSize = 4000;
// A stroke belongs to a line when at least this share of it (or of the
// line's letter band, where that is shorter) lies inside the band.
constexpr double kMinBandOverlap = 0.5;
// The band of a line: its middle, this many letter heights either way.
constexpr double kBandHalfHeight = 0.65;
// A line has ended when the next stroke starts this many letter heights to
// the right of it.
constexpr double kMaxGapToLetter = 8.0;
// The slope is fitted once the line is this many letter heights long;
// before that, a line follows the page's other lines.
constexpr double kMinFitLengthToLetter = 6.0;
constexpr size_t kMinStrokesToFit = 3;
// Two pieces of a line have their middles at most this many letter heights
// apart where they meet, and fitted together, at least this share of their
// strokes lies in the joint band.
constexpr double kMaxMiddleStepToLetter = 1.0;
constexpr double kMinJoinedInside = 0.9;
// Ink in pieces splits into a line of tops and one of bottoms, each about
// half as tall as the letters: their middles lie further apart.
constexpr double kMaxPiecesMiddleStepToLetter = 1.5;
// The part of a line that tells how high its middle lies at a point: this
// many letter heights either way.
constexpr double kLocalReachToLetter = 5.0;
// A line of at most this many strokes, no wider than this many of its
// letter heights, may be a scrap of another (see JoinScraps) ...
constexpr size_t kMaxScrapStrokes = 6;
constexpr double kMaxScrapWidthToLetter = 2.5;
// ... and it joins a line whose letters reach within this many of the
// line's letter heights of it.
constexpr double kScrapSlackToLetter = 1.0;
// Slopes beyond this are not handwriting running along a line.
const double kMaxSlope = std::tan(20.0 * M_PI / 180.0);
// The size of a line's letters from its ink: the narrowest band across its
// middle line that holds this share of its ink (by length), times this
// factor. Ink tells a line's size whatever strokes it comes in: a letter
// drawn in pieces is as tall as one drawn in one go. On ink in whole
// strokes the band comes to about 0.7 of the strokes' median height; a
// share well below the whole keeps the band clear of a few strokes of the
// next line taken in by mistake.
constexpr double kLetterInkShare = 0.6;
constexpr double kLetterToInkBand = 1.4;
// The band of a line in pieces, for its pieces lower than this share of a
// letter: a piece of an ascender or a descender lies wholly above or below
// the small letters, where a whole letter would reach across them. Taller
// strokes keep the narrow band, which keeps a sloping line from taking in
// the letters of the next before its slope is known.
constexpr double kPieceToLetter = 0.5;
constexpr double kPiecesBandHalfHeight = 1.0;
// A line whose ink is this many times taller than its strokes' median
// height is written in pieces.
constexpr double kPiecesInkToStroke = 1.5;
// A stroke lies in a line of pieces when its middle is at most this many of
// the line's letter heights from the line's middle.
constexpr double kPieceReachToLetter = 1.5;
// A page is in pieces when at least this share of its strokes start at
// most this many typical stroke heights from where the stroke before ended
// (on pages of whole strokes, at most an eighth do).
constexpr double kMinFollowingPieces = 0.4;
constexpr double kPieceGapToLetter = 0.25;
// Passes of refitting every line and handing each stroke to its best line.
constexpr int kRefinements = 2;

// Sums over a stroke's points, for least-squares fits.
struct PointSums {
    double n = 0, x = 0, y = 0, xx = 0, xy = 0;
    void Add(const PointSums& o) { n += o.n, x += o.x, y += o.y, xx += o.xx, xy += o.xy; }
};

PointSums SumsOf(const EngineStroke& stroke) {
    PointSums s;
    for (const EnginePoint& p : stroke) {
        const double x = double(p.x), y = double(p.y);
        s.n += 1, s.x += x, s.y += y, s.xx += x * x, s.xy += x * y;
    }
    return s;
}

// A stroke's ink: the middle and length of each of its segments.
struct InkBit {
    double x = 0, y = 0, length = 0;
};

std::vector<InkBit> InkOf(const EngineStroke& stroke) {
    std::vector<InkBit> bits;
    for (size_t k = 1; k < stroke.size(); ++k) {
        const double ax = double(stroke[k - 1].x), ay = double(stroke[k - 1].y);
        const double bx = double(stroke[k].x), by = double(stroke[k].y);
        const double length = std::hypot(bx - ax, by - ay);
        if (length > 0) bits.push_back({(ax + bx) / 2, (ay + by) / 2, length});
    }
    return bits;
}

// The height of the narrowest band of values holding share of their weight
// (value, weight pairs); 0 without weight.
double NarrowestBand(std::vector<std::pair<double, double>> values, double share) {
    std::sort(values.begin(), values.end());
    double total = 0;
    for (const auto& v : values) total += v.second;
    if (!(total > 0)) return 0;
    const double need = share * total;
    double best = INFINITY, held = 0;
    for (size_t first = 0, end = 0; first < values.size(); ++first) {
        while (end < values.size() && held < need) held += values[end++].second;
        if (held < need) break;
        best = std::min(best, values[end - 1].first - values[first].first);
        held -= values[first].second;
    }
    return std::isfinite(best) ? best : 0;
}

struct StrokeInk {
    PointSums sums;
    std::vector<InkBit> bits;
    // The letter height of the line of pieces the stroke lies in (0 when
    // it lies in none), from a first pass over the page.
    double pieceLineSize = 0;
    bool pageInPieces = false;  // see PageInPieces
};

struct Line {
    std::vector<int> members;  // letter strokes
    double middle = 0, slope = 0, letterHeight = 0;
    double left = 0, right = 0;
    bool inPieces = false;  // its ink is much taller than its strokes
    double MiddleAt(double x) const { return middle + slope * x; }
};

// The size of the writing around each stroke: the typical height of its
// nearest neighbours (by middle), itself included.
std::vector<double> LocalSizes(const std::vector<Box>& boxes, const std::vector<int>& which) {
    std::vector<double> sizes(boxes.size(), 0);
    const double page = TypicalStrokeHeight(boxes, which);
    if (which.size() > kMaxStrokesForLocalSize || which.size() <= kNeighbours) {
        for (int i : which) sizes[size_t(i)] = page;
        return sizes;
    }
    std::vector<std::pair<double, int>> distances(which.size());
    for (int i : which) {
        const Box& a = boxes[size_t(i)];
        for (size_t k = 0; k < which.size(); ++k) {
            const Box& b = boxes[size_t(which[k])];
            distances[k] = {std::hypot(a.MiddleX() - b.MiddleX(), a.MiddleY() - b.MiddleY()), which[k]};
        }
        std::partial_sort(distances.begin(), distances.begin() + kNeighbours, distances.end());
        std::vector<int> near;
        for (size_t k = 0; k < kNeighbours; ++k) near.push_back(distances[k].second);
        sizes[size_t(i)] = TypicalStrokeHeight(boxes, near);
    }
    return sizes;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(mid), values.end());
    return values[mid];
}

// The line's middle at x, at the line's slope but as high as the points of
// its strokes within a few letters of x lie: handwriting's baseline wavers,
// and a line fitted through all of it strays from the part being written.
// Too few strokes near x: the whole line's fit.
double LocalMiddle(const Line& line, double x, const std::vector<Box>& boxes, const std::vector<StrokeInk>& ink) {
    const double reach = kLocalReachToLetter * line.letterHeight;
    PointSums near;
    size_t count = 0;
    for (int i : line.members) {
        if (std::abs(boxes[size_t(i)].MiddleX() - x) > reach) continue;
        near.Add(ink[size_t(i)].sums);
        ++count;
    }
    if (count < kMinStrokesToFit || !(near.n > 0)) return line.MiddleAt(x);
    return (near.y - line.slope * near.x) / near.n + line.slope * x;
}

// The share of the stroke inside the band about middle.
double BandOverlap(const Line& line, const Box& box, double middle) {
    const bool piece = line.inPieces && box.Height() < kPieceToLetter * line.letterHeight;
    const double half = (piece ? kPiecesBandHalfHeight : kBandHalfHeight) * line.letterHeight;
    const double overlap = std::min(box.bottom, middle + half) - std::max(box.top, middle - half);
    if (overlap <= 0) return 0;
    const double shorter = std::max(1.0, std::min(box.Height(), 2 * half));
    return overlap / shorter;
}

// ... about the line's middle at the stroke's middle.
double BandOverlap(const Line& line, const Box& box) { return BandOverlap(line, box, line.MiddleAt(box.MiddleX())); }

// The height of the line's ink across its middle line (see
// kLetterInkShare).
double InkHeight(const Line& line, const std::vector<StrokeInk>& ink) {
    std::vector<std::pair<double, double>> across;
    for (int i : line.members)
        for (const InkBit& b : ink[size_t(i)].bits) across.push_back({b.y - line.MiddleAt(b.x), b.length});
    return kLetterToInkBand * NarrowestBand(std::move(across), kLetterInkShare);
}

// A line's letter height: the height of its ink where that is much more
// than its strokes' (it is written in pieces), else its strokes' median
// height, which a few strokes of the next line taken in by mistake hardly
// change; never less than least.
double LetterHeight(double least, double strokeHeight, double inkHeight, bool pageInPieces) {
    if (!pageInPieces) return std::max(least, strokeHeight);
    return std::max(least, inkHeight > kPiecesInkToStroke * strokeHeight ? inkHeight : strokeHeight);
}

// Refits the line's middle and letter height from its members. The middle
// is the least-squares line through the points of its strokes: their ink
// lies around the small letters' band, and a capital or a descender among
// many points tips it far less than it tips a fit through a few strokes'
// middles. The slope is fitted once the line is long enough; before that it
// is the page's. The letter height: see LetterHeight.
void Refit(Line& line, const std::vector<Box>& boxes, const std::vector<StrokeInk>& ink, double pageSlope) {
    if (line.members.empty()) return;
    std::vector<double> heights;
    PointSums total;
    line.left = INFINITY, line.right = -INFINITY;
    for (int i : line.members) {
        const Box& b = boxes[size_t(i)];
        heights.push_back(b.Height());
        line.left = std::min(line.left, b.left), line.right = std::max(line.right, b.right);
        total.Add(ink[size_t(i)].sums);
    }
    const double strokeHeight = std::max(1.0, Median(heights));
    // A letter's first pieces are not its height: the line of pieces they
    // lie in tells it (when a first pass found one).
    std::vector<double> pieceSizes;
    for (int i : line.members) pieceSizes.push_back(ink[size_t(i)].pieceLineSize);
    const double least = std::max(strokeHeight, Median(pieceSizes));
    const bool byInk = ink[size_t(line.members.front())].pageInPieces;
    line.slope = pageSlope;
    line.middle = (total.y - line.slope * total.x) / total.n;
    line.letterHeight = LetterHeight(least, strokeHeight, byInk ? InkHeight(line, ink) : 0, byInk);
    const double spread = total.xx - total.x * total.x / total.n;
    if (line.members.size() >= kMinStrokesToFit && line.right - line.left >= kMinFitLengthToLetter * line.letterHeight &&
        spread > 0) {
        line.slope = std::clamp((total.xy - total.x * total.y / total.n) / spread, -kMaxSlope, kMaxSlope);
        line.middle = (total.y - line.slope * total.x) / total.n;
        line.letterHeight = LetterHeight(least, strokeHeight, byInk ? InkHeight(line, ink) : 0, byInk);
    }
    line.inPieces = line.letterHeight > kPiecesInkToStroke * strokeHeight;
}

// The page's slope: the median of its long lines' slopes (0 without any).
double PageSlope(const std::vector<Line>& lines) {
    std::vector<double> slopes;
    for (const Line& l : lines)
        if (l.right - l.left >= kMinFitLengthToLetter * l.letterHeight) slopes.push_back(l.slope);
    return Median(slopes);
}

// Left to right, each letter stroke joins the line whose band holds most of
// it, or starts a line of its own.
std::vector<Line> GatherLines(const std::vector<Box>& boxes, const std::vector<StrokeInk>& ink,
                              std::vector<int> letters, const std::vector<double>& sizes) {
    std::sort(letters.begin(), letters.end(), [&](int a, int b) {
        return boxes[size_t(a)].left != boxes[size_t(b)].left ? boxes[size_t(a)].left < boxes[size_t(b)].left
                                                              : boxes[size_t(a)].top < boxes[size_t(b)].top;
    });
    std::vector<Line> lines;
    for (int i : letters) {
        const Box& box = boxes[size_t(i)];
        int best = -1;
        double bestOverlap = kMinBandOverlap;
        for (size_t k = 0; k < lines.size(); ++k) {
            if (box.left > lines[k].right + kMaxGapToLetter * lines[k].letterHeight) continue;
            const double overlap = BandOverlap(lines[k], box, LocalMiddle(lines[k], box.MiddleX(), boxes, ink));
            if (overlap > bestOverlap ||
                (overlap == bestOverlap && best >= 0 &&
                 std::abs(LocalMiddle(lines[k], box.MiddleX(), boxes, ink) - box.MiddleY()) <
                     std::abs(LocalMiddle(lines[size_t(best)], box.MiddleX(), boxes, ink) - box.MiddleY())))
                bestOverlap = overlap, best = int(k);
        }
        if (best < 0) {
            Line line;
            line.members = {i};
            line.letterHeight = std::max(1.0, ink[size_t(i)].pieceLineSize > 0 ? ink[size_t(i)].pieceLineSize
                                                                               : std::min(box.Height(), sizes[size_t(i)]));
            line.middle = box.MiddleY();
            line.left = box.left, line.right = box.right;
            lines.push_back(std::move(line));
            continue;
        }
        Line& line = lines[size_t(best)];
        line.members.push_back(i);
        Refit(line, boxes, ink, PageSlope(lines));
    }
    return lines;
}

// Whether a and b may be pieces of one line: they overlap or nearly meet
// from left to right, their letters are of a size, and their middles are
// near each other where they meet.
bool MayBeOneLine(const Line& a, const Line& b) {
    const double letter = std::max(a.letterHeight, b.letterHeight);
    if (letter > 2 * std::min(a.letterHeight, b.letterHeight)) return false;
    const double gap = std::max(a.left, b.left) - std::min(a.right, b.right);
    if (gap > kMaxGapToLetter * letter) return false;
    const double x = (std::max(a.left, b.left) + std::min(a.right, b.right)) / 2;
    const double step = a.inPieces && b.inPieces ? kMaxPiecesMiddleStepToLetter : kMaxMiddleStepToLetter;
    return std::abs(a.MiddleAt(x) - b.MiddleAt(x)) <= step * letter;
}

// Joins pieces of one line that the left-to-right pass split (its slope was
// not yet known where the line began): two lines that may be one become one
// when, fitted together, nearly all their letters lie in the joint band.
void JoinPieces(std::vector<Line>& lines, const std::vector<Box>& boxes, const std::vector<StrokeInk>& ink) {
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t a = 0; a < lines.size() && !joined; ++a) {
            for (size_t b = a + 1; b < lines.size() && !joined; ++b) {
                if (!MayBeOneLine(lines[a], lines[b])) continue;
                Line both = lines[a];
                both.members.insert(both.members.end(), lines[b].members.begin(), lines[b].members.end());
                Refit(both, boxes, ink, PageSlope(lines));
                const size_t inside = size_t(std::count_if(both.members.begin(), both.members.end(), [&](int i) {
                    return BandOverlap(both, boxes[size_t(i)]) >= kMinBandOverlap;
                }));
                if (double(inside) < kMinJoinedInside * double(both.members.size())) continue;
                lines[a] = std::move(both);
                lines.erase(lines.begin() + long(b));
                joined = true;
            }
        }
    }
}

// Hands every letter stroke to the line whose band holds most of it (its own
// when none holds enough), then refits the lines; lines left empty go.
void Refine(std::vector<Line>& lines, const std::vector<Box>& boxes, const std::vector<StrokeInk>& ink) {
    for (int pass = 0; pass < kRefinements; ++pass) {
        const double pageSlope = PageSlope(lines);
        for (Line& l : lines) Refit(l, boxes, ink, pageSlope);
        std::vector<std::vector<int>> members(lines.size());
        for (size_t k = 0; k < lines.size(); ++k) {
            for (int i : lines[k].members) {
                size_t best = k;
                double bestOverlap = std::max(kMinBandOverlap, BandOverlap(lines[k], boxes[size_t(i)]));
                for (size_t j = 0; j < lines.size(); ++j) {
                    const double overlap = BandOverlap(lines[j], boxes[size_t(i)]);
                    const bool near = boxes[size_t(i)].left <= lines[j].right + kMaxGapToLetter * lines[j].letterHeight &&
                                      boxes[size_t(i)].right >= lines[j].left - kMaxGapToLetter * lines[j].letterHeight;
                    if (j != k && near && overlap > bestOverlap) bestOverlap = overlap, best = j;
                }
                members[best].push_back(i);
            }
        }
        for (size_t k = 0; k < lines.size(); ++k) lines[k].members = std::move(members[k]);
        std::erase_if(lines, [](const Line& l) { return l.members.empty(); });
    }
    const double pageSlope = PageSlope(lines);
    for (Line& l : lines) Refit(l, boxes, ink, pageSlope);
    JoinPieces(lines, boxes, ink);
}

// The heights, above or below the line's middle, that its letters reach
// (their strokes' tops and bottoms).
std::pair<double, double> ReachOf(const Line& line, const std::vector<Box>& boxes) {
    double top = INFINITY, bottom = -INFINITY;
    for (int u : line.members) {
        const Box& b = boxes[size_t(u)];
        const double middle = line.MiddleAt(b.MiddleX());
        top = std::min(top, b.top - middle), bottom = std::max(bottom, b.bottom - middle);
    }
    return {top, bottom};
}

// A scrap is a line no wider than a few of its letters, of a few strokes:
// a loop or the tip of a letter that its line's band left out. It joins the
// line beside it whose letters reach (nearly) over it, the one whose middle is
// nearest; a short word written above a line, clear of its letters, stays.
void JoinScraps(std::vector<Line>& lines, const std::vector<Box>& boxes, const std::vector<StrokeInk>& ink) {
    for (size_t k = 0; k < lines.size();) {
        const Line& scrap = lines[k];
        const bool isScrap = scrap.members.size() <= kMaxScrapStrokes &&
                             scrap.right - scrap.left <= kMaxScrapWidthToLetter * scrap.letterHeight;
        size_t best = lines.size();
        double bestDistance = INFINITY;
        if (isScrap) {
            const Box box = BoundsOf(boxes, scrap.members);
            for (size_t j = 0; j < lines.size(); ++j) {
                const Line& l = lines[j];
                if (j == k || l.members.size() <= scrap.members.size()) continue;
                if (box.right < l.left || box.left > l.right) continue;
                const auto [top, bottom] = ReachOf(l, boxes);
                const double middle = l.MiddleAt(box.MiddleX());
                const double slack = kScrapSlackToLetter * l.letterHeight;
                if (box.bottom < middle + top - slack || box.top > middle + bottom + slack) continue;
                const double distance = std::abs(box.MiddleY() - middle);
                if (distance < bestDistance) bestDistance = distance, best = j;
            }
        }
        if (best == lines.size()) {
            ++k;
            continue;
        }
        lines[best].members.insert(lines[best].members.end(), scrap.members.begin(), scrap.members.end());
        Refit(lines[best], boxes, ink, PageSlope(lines));
        lines.erase(lines.begin() + long(k));
        k = 0;
    }
}

// The line a mark belongs to: among the lines beside it, the one whose band
// is nearest. A mark above a band (the dot of an i) belongs to it more than
// one the same distance below (where the next line's dots are).
size_t LineOfMark(const std::vector<Line>& lines, const Box& mark) {
    size_t best = 0;
    double bestDistance = INFINITY;
    for (size_t k = 0; k < lines.size(); ++k) {
        const Line& l = lines[k];
        const double middle = l.MiddleAt(mark.MiddleX());
        const double half = kBandHalfHeight * l.letterHeight;
        const double y = mark.MiddleY();
        const double vertical = y < middle - half ? (middle - half - y) : y > middle + half ? 1.5 * (y - middle - half) : 0;
        const double horizontal = std::max({0.0, l.left - mark.right, mark.left - l.right});
        const double distance = vertical + 2 * horizontal;
        if (distance < bestDistance) bestDistance = distance, best = k;
    }
    return best;
}

// Whether the page's ink comes in pieces: many of its strokes start where
// the stroke before them ended (a stroke broken where the pen skipped, a
// hand that dabs). Ink in whole strokes starts a stroke elsewhere. Only on
// such a page is a line's size taken from its ink: in whole strokes, a
// line that took in strokes of the next line would look like a line in
// pieces and widen further.
bool PageInPieces(const std::vector<EngineStroke>& strokes, const std::vector<Box>& boxes,
                  const std::vector<int>& which) {
    const double near = kPieceGapToLetter * TypicalStrokeHeight(boxes, which);
    size_t following = 0;
    for (size_t k = 1; k < which.size(); ++k) {
        const EnginePoint& end = strokes[size_t(which[k - 1])].back();
        const EnginePoint& start = strokes[size_t(which[k])].front();
        if (std::hypot(double(start.x - end.x), double(start.y - end.y)) <= near) ++following;
    }
    return which.size() > 1 && double(following) >= kMinFollowingPieces * double(which.size() - 1);
}

std::vector<Line> LinesOfLetters(const std::vector<Box>& boxes, const std::vector<StrokeInk>& ink,
                                 const std::vector<int>& letters, const std::vector<double>& sizes) {
    std::vector<Line> lines = GatherLines(boxes, ink, letters, sizes);
    Refine(lines, boxes, ink);
    JoinScraps(lines, boxes, ink);
    return lines;
}

// Gives each letter stroke near a line in pieces that line's letter height
// (the nearest such line, within reach of its middle); whether there was any.
bool MarkPieceLines(const std::vector<Line>& lines, const std::vector<Box>& boxes, std::vector<StrokeInk>& ink,
                    const std::vector<int>& letters) {
    bool any = false;
    for (int i : letters) {
        const Box& box = boxes[size_t(i)];
        double nearest = INFINITY;
        for (const Line& l : lines) {
            if (!l.inPieces || box.MiddleX() < l.left || box.MiddleX() > l.right) continue;
            const double distance = std::abs(box.MiddleY() - l.MiddleAt(box.MiddleX())) / l.letterHeight;
            if (distance <= kPieceReachToLetter && distance < nearest)
                nearest = distance, ink[size_t(i)].pieceLineSize = l.letterHeight, any = true;
        }
    }
    return any;
}

}  // namespace

std::vector<FoundLine> FindLines(const std::vector<EngineStroke>& strokes, const std::vector<Box>& boxes,
                                 const std::vector<int>& which) {
    if (which.empty()) return {};
    std::vector<StrokeInk> ink(boxes.size());
    const bool inPieces = PageInPieces(strokes, boxes, which);
    // Ink bits are only read to size the lines of a page in pieces.
    for (int i : which)
        ink[size_t(i)] = {SumsOf(strokes[size_t(i)]), inPieces ? InkOf(strokes[size_t(i)]) : std::vector<InkBit>{}, 0,
                          inPieces};
    const std::vector<double> sizes = LocalSizes(boxes, which);
    std::vector<int> letters, marks;
    for (int i : which) (boxes[size_t(i)].Height() >= kMarkToLetter * sizes[size_t(i)] ? letters : marks).push_back(i);
    if (letters.empty()) letters.swap(marks);  // only marks: they are the writing
    std::vector<Line> lines = LinesOfLetters(boxes, ink, letters, sizes);
    // Ink in pieces: the first pass measured its lines' size from their ink,
    // but the pieces where a line began, before it had ink enough to tell,
    // made lines of their own. A second pass starts every line in pieces
    // at the size of the line of pieces it lies in.
    if (MarkPieceLines(lines, boxes, ink, letters)) lines = LinesOfLetters(boxes, ink, letters, sizes);
    for (int i : marks) lines[LineOfMark(lines, boxes[size_t(i)])].members.push_back(i);

    std::vector<FoundLine> found;
    for (Line& l : lines) {
        std::sort(l.members.begin(), l.members.end());
        found.push_back({std::move(l.members), l.middle, l.slope, l.letterHeight});
    }
    // Top to bottom, by each line's middle where the page's lines are, on
    // average.
    double centreX = 0;
    for (int i : which) centreX += boxes[size_t(i)].MiddleX();
    centreX /= double(which.size());
    std::sort(found.begin(), found.end(), [&](const FoundLine& a, const FoundLine& b) {
        return a.middle + a.slope * centreX < b.middle + b.slope * centreX;
    });
    return found;
}

}  // namespace win::ink
