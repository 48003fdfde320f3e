// A single-stroke hand from an outline font: each printable ASCII glyph is
// drawn with FreeType, thinned to its centre line (Zhang and Suen's
// thinning), and the centre line traced into pen strokes, from its loose
// ends first, then around what is left of its loops.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <stdexcept>

#include "bench/recognition/hands.h"

namespace bench {
namespace {

// The glyphs are drawn this many pixels to the em; the generator's font
// units are 32 to the em with the baseline at 9 (y down), as in Hershey's.
constexpr int kPixelsPerEm = 96;
constexpr double kUnitsPerPixel = 32.0 / kPixelsPerEm;
constexpr double kBaseline = 9;
// Traced strokes are simplified to within this many pixels of the centre
// line: the generator jitters every point a little, as a hand does, and
// points as dense as pixels would turn that jitter into a scrawl.
constexpr double kSimplifyPixels = 1.5;
// Spurs of the thinning shorter than this (pixels) are dropped.
constexpr size_t kMinStrokePixels = 6;
// Walks whose ends lie this many pixels apart or less meet, and they run on
// through the junction when they turn by this angle or less there; the
// direction of a walk's end is taken from this many pixels in.
constexpr int kMeetPixels = 2;
const double kMaxTurn = 50.0 * M_PI / 180.0;
constexpr size_t kDirectionPixels = 5;

using PixelPath = std::vector<std::pair<int, int>>;

// Douglas and Peucker's simplification: the points that keep the path
// within tolerance of itself.
void Simplify(const PixelPath& path, size_t first, size_t last, double tolerance, std::vector<bool>& keep) {
    if (last <= first + 1) return;
    const double ax = path[first].first, ay = path[first].second;
    const double dx = path[last].first - ax, dy = path[last].second - ay, length = std::hypot(dx, dy);
    size_t farthest = first;
    double most = 0;
    for (size_t k = first + 1; k < last; ++k) {
        const double px = path[k].first - ax, py = path[k].second - ay;
        const double d = length > 0 ? std::abs(px * dy - py * dx) / length : std::hypot(px, py);
        if (d > most) most = d, farthest = k;
    }
    if (most <= tolerance) return;
    keep[farthest] = true;
    Simplify(path, first, farthest, tolerance, keep);
    Simplify(path, farthest, last, tolerance, keep);
}

struct Grid {
    int width = 0, height = 0;
    std::vector<unsigned char> on;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[size_t(y * width + x)]; }
    void Set(int x, int y, bool value) { on[size_t(y * width + x)] = value; }
};

constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Zhang and Suen's thinning: peels the shape's border pixels in two
// alternating passes until only a line one pixel wide is left.
void Thin(Grid& g) {
    for (bool changed = true; changed;) {
        changed = false;
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::pair<int, int>> doomed;
            for (int y = 0; y < g.height; ++y) {
                for (int x = 0; x < g.width; ++x) {
                    if (!g.At(x, y)) continue;
                    bool p[8];
                    int count = 0, rises = 0;
                    for (int k = 0; k < 8; ++k) p[k] = g.At(x + kDx[k], y + kDy[k]), count += p[k];
                    for (int k = 0; k < 8; ++k) rises += !p[k] && p[(k + 1) % 8];
                    if (count < 2 || count > 6 || rises != 1) continue;
                    // p[0] north, p[2] east, p[4] south, p[6] west.
                    const bool first = pass == 0 ? !(p[0] && p[2] && p[4]) && !(p[2] && p[4] && p[6])
                                                 : !(p[0] && p[2] && p[6]) && !(p[0] && p[4] && p[6]);
                    if (first) doomed.push_back({x, y});
                }
            }
            for (const auto& [x, y] : doomed) g.Set(x, y, false);
            changed |= !doomed.empty();
        }
    }
}

int Neighbours(const Grid& g, int x, int y) {
    int n = 0;
    for (int k = 0; k < 8; ++k) n += g.At(x + kDx[k], y + kDy[k]);
    return n;
}

// How many separate runs of line pixels meet at (x, y) (the changes from
// paper to line going round it): 1 at an end, 2 along a line, 3 or more at
// a junction. Counting neighbours instead takes every stair step of a
// thinned diagonal for a junction.
int Branches(const Grid& g, int x, int y) {
    int rises = 0;
    for (int k = 0; k < 8; ++k) rises += !g.At(x + kDx[k], y + kDy[k]) && g.At(x + kDx[(k + 1) % 8], y + kDy[(k + 1) % 8]);
    return rises;
}

// Follows the centre line from (x, y) through pixels not yet walked, until
// it ends or reaches a junction.
std::vector<std::pair<int, int>> Walk(const Grid& g, Grid& walked, int x, int y) {
    std::vector<std::pair<int, int>> path{{x, y}};
    walked.Set(x, y, true);
    for (;;) {
        int nx = -1, ny = -1;
        // Straight neighbours first: a diagonal step past one would skip it.
        for (int k : {0, 2, 4, 6, 1, 3, 5, 7}) {
            const int cx = x + kDx[k], cy = y + kDy[k];
            if (g.At(cx, cy) && !walked.At(cx, cy)) {
                nx = cx, ny = cy;
                break;
            }
        }
        if (nx < 0) break;
        x = nx, y = ny;
        path.push_back({x, y});
        if (Branches(g, x, y) > 2) break;  // a junction: another walk goes on from here
        walked.Set(x, y, true);
    }
    return path;
}

// An end of a path: which path, and whether it is the path's last point.
struct PathEnd {
    size_t path;
    bool last;
};

// The direction a path leaves by at an end, outwards, from a few pixels in.
std::pair<double, double> Outwards(const PixelPath& path, bool last) {
    const size_t in = std::min(path.size() - 1, kDirectionPixels);
    const auto& end = last ? path.back() : path.front();
    const auto& inner = last ? path[path.size() - 1 - in] : path[in];
    const double dx = end.first - inner.first, dy = end.second - inner.second, length = std::hypot(dx, dy);
    return length > 0 ? std::pair{dx / length, dy / length} : std::pair{0.0, 0.0};
}

// A pen does not stop at every junction of a letter: the walks that meet at
// one and run on nearly straight through it are joined into one stroke,
// straightest first, so that traced letters come in strokes as a pen draws
// them rather than in pieces cut at every crossing.
std::vector<PixelPath> JoinContinuingPaths(std::vector<PixelPath> paths) {
    struct Candidate {
        double turn;
        PathEnd a, b;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < paths.size(); ++i)
        for (size_t j = i + 1; j < paths.size(); ++j)
            for (bool li : {false, true})
                for (bool lj : {false, true}) {
                    const auto& ei = li ? paths[i].back() : paths[i].front();
                    const auto& ej = lj ? paths[j].back() : paths[j].front();
                    if (std::abs(ei.first - ej.first) > kMeetPixels || std::abs(ei.second - ej.second) > kMeetPixels)
                        continue;
                    // Running on through the junction: one path leaves
                    // outwards as the other comes in.
                    const auto [ax, ay] = Outwards(paths[i], li);
                    const auto [bx, by] = Outwards(paths[j], lj);
                    const double turn = std::acos(std::clamp(-(ax * bx + ay * by), -1.0, 1.0));
                    if (turn <= kMaxTurn) candidates.push_back({turn, {i, li}, {j, lj}});
                }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) { return x.turn < y.turn; });
    // Each path end joins once; chains are followed through chain[].
    std::vector<std::array<long, 2>> next(paths.size(), {-1, -1});  // per end: the other path's end, encoded
    auto code = [](const PathEnd& e) { return long(e.path * 2 + (e.last ? 1 : 0)); };
    std::vector<size_t> chain(paths.size());
    std::iota(chain.begin(), chain.end(), 0);
    auto root = [&](size_t i) {
        while (chain[i] != i) i = chain[i] = chain[chain[i]];
        return i;
    };
    for (const Candidate& c : candidates) {
        if (next[c.a.path][c.a.last] >= 0 || next[c.b.path][c.b.last] >= 0) continue;
        if (root(c.a.path) == root(c.b.path)) continue;  // it would close a loop on itself
        next[c.a.path][c.a.last] = code(c.b), next[c.b.path][c.b.last] = code(c.a);
        chain[root(c.a.path)] = root(c.b.path);
    }
    // Each chain from one of its free ends (a chain's ends are both free).
    std::vector<PixelPath> joined;
    std::vector<bool> used(paths.size(), false);
    for (size_t start = 0; start < paths.size(); ++start) {
        if (used[start]) continue;
        bool fromLast;
        if (next[start][0] < 0) fromLast = false;
        else if (next[start][1] < 0) fromLast = true;
        else continue;  // inside a chain: its ends start it
        PixelPath path;
        size_t at = start;
        for (;;) {
            used[at] = true;
            const PixelPath& piece = paths[at];
            if (fromLast) path.insert(path.end(), piece.rbegin(), piece.rend());
            else path.insert(path.end(), piece.begin(), piece.end());
            const long link = next[at][fromLast ? 0 : 1];  // out at the other end
            if (link < 0) break;
            at = size_t(link / 2);
            fromLast = (link % 2) == 1;  // entered at its last point: walk it backwards
        }
        joined.push_back(std::move(path));
    }
    return joined;
}

std::vector<std::vector<hostapp::HandPoint>> Trace(const Grid& g, int originX, int originY) {
    Grid walked{g.width, g.height, std::vector<unsigned char>(g.on.size(), 0)};
    std::vector<std::vector<std::pair<int, int>>> paths;
    auto start = [&](auto wanted) {
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.At(x, y) && !walked.At(x, y) && wanted(x, y)) {
                    auto path = Walk(g, walked, x, y);
                    if (path.size() >= kMinStrokePixels) paths.push_back(std::move(path));
                }
    };
    start([&](int x, int y) { return Branches(g, x, y) <= 1 || Neighbours(g, x, y) <= 1; });  // loose ends
    start([&](int x, int y) { return Branches(g, x, y) > 2; });                                // junctions
    start([](int, int) { return true; });                            // loops
    // A dot thins to a speck; it stays a dot.
    if (paths.empty())
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.At(x, y)) paths.push_back({{x, y}, {x + 1, y}});
    paths = JoinContinuingPaths(std::move(paths));
    std::vector<std::vector<hostapp::HandPoint>> strokes;
    for (const auto& path : paths) {
        std::vector<hostapp::HandPoint>& stroke = strokes.emplace_back();
        std::vector<bool> keep(path.size(), false);
        keep.front() = keep.back() = true;
        Simplify(path, 0, path.size() - 1, kSimplifyPixels, keep);
        for (size_t k = 0; k < path.size(); ++k) {
            if (!keep[k]) continue;
            stroke.push_back({(path[k].first + originX) * kUnitsPerPixel, kBaseline + (path[k].second - originY) * kUnitsPerPixel});
        }
    }
    return strokes;
}

struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

}  // namespace

hostapp::HersheyFont TraceOutlineFont(const std::string& path) {
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) throw std::runtime_error("FreeType cannot start");
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(rawLibrary, path.c_str(), 0, &rawFace) != 0) throw std::runtime_error("cannot read the font " + path);
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
    FT_Set_Pixel_Sizes(rawFace, 0, kPixelsPerEm);
    hostapp::HersheyFont font;
    for (char32_t c = U' '; c < 0x7F; ++c) {
        if (FT_Load_Char(rawFace, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
        const FT_GlyphSlot slot = rawFace->glyph;
        const double advance = double(slot->advance.x) / 64.0 * kUnitsPerPixel;
        hostapp::HersheyGlyph glyph;
        glyph.left = 0;
        glyph.right = int(std::lround(advance));
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.width > 0 && bitmap.rows > 0) {
            // One pixel of paper around the glyph, for the thinning.
            Grid grid{int(bitmap.width) + 2, int(bitmap.rows) + 2, {}};
            grid.on.assign(size_t(grid.width * grid.height), 0);
            for (int y = 0; y < int(bitmap.rows); ++y)
                for (int x = 0; x < int(bitmap.width); ++x)
                    if (bitmap.buffer[y * bitmap.pitch + (x >> 3)] & (0x80 >> (x & 7))) grid.Set(x + 1, y + 1, true);
            Thin(grid);
            glyph.strokes = Trace(grid, slot->bitmap_left - 1, slot->bitmap_top + 1);
        }
        if (glyph.strokes.empty() && c != U' ') continue;
        font.glyphs[c] = std::move(glyph);
    }
    if (font.glyphs.size() < 60) throw std::runtime_error("the font " + path + " lacks most letters");
    return font;
}

}  // namespace bench
