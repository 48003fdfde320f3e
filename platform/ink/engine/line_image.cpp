#include "platform/ink/engine/line_image.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace win::ink {
namespace {

// Smoothing of the pen's path before drawing: a share of the small letters'
// height, and at least one step of the grid the points were rounded to (a
// staircase of whole points turns the small loops of handwriting into
// corners). The grid counts up to a share of the letters only: a few points
// far apart (a drawn straight line) can look like a coarse grid.
constexpr double kSmoothingToLetter = 0.05;
constexpr double kMaxGridToLetter = 0.15;
// Grids finer than this share of the letters are taken as unrounded.
constexpr double kMinGridToLetter = 0.02;
// The band of the small letters holds this share of a line's ink.
constexpr double kSmallLetterInkShare = 0.6;
// Margins left and right of the ink, in small-letter heights.
constexpr double kSideMarginToLetter = 0.6;

// Maps level ink x to image columns: ink runs keep their width (times the
// scale), gaps wider than the most allowed are narrowed to it.
class ColumnMap {
public:
    ColumnMap(std::vector<std::pair<double, double>> runs, double scale, double maxGap, double margin) {
        std::sort(runs.begin(), runs.end());
        double column = margin;
        double lastEnd = runs.empty() ? 0 : runs.front().first;
        for (const auto& [start, end] : runs) {
            if (end <= lastEnd) continue;
            const double from = std::max(start, lastEnd);
            column += std::min(from - lastEnd, maxGap) * scale;
            knots_.push_back({from, column});
            column += (end - from) * scale;
            knots_.push_back({end, column});
            lastEnd = end;
        }
        width_ = column + margin;
        scale_ = scale;
    }
    double Column(double x) const {
        if (knots_.empty()) return 0;
        if (x <= knots_.front().first) return knots_.front().second - (knots_.front().first - x) * scale_;
        if (x >= knots_.back().first) return knots_.back().second + (x - knots_.back().first) * scale_;
        auto next = std::upper_bound(knots_.begin(), knots_.end(), x,
                                     [](double v, const std::pair<double, double>& k) { return v < k.first; });
        auto prev = next - 1;
        const double span = next->first - prev->first;
        return span > 0 ? prev->second + (x - prev->first) / span * (next->second - prev->second) : prev->second;
    }
    double Width() const { return width_; }

private:
    std::vector<std::pair<double, double>> knots_;  // (ink x, column)
    double width_ = 0, scale_ = 1;
};

// An antialiased round pen of radius r along segment a-b.
void DrawSegment(LineImage& image, double ax, double ay, double bx, double by, double r) {
    const int x0 = std::max(0, int(std::floor(std::min(ax, bx) - r - 1)));
    const int x1 = std::min(image.width - 1, int(std::ceil(std::max(ax, bx) + r + 1)));
    const int y0 = std::max(0, int(std::floor(std::min(ay, by) - r - 1)));
    const int y1 = std::min(image.height - 1, int(std::ceil(std::max(ay, by) + r + 1)));
    const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
    const double reach2 = (r + 0.5) * (r + 0.5);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5 - ax, py = y + 0.5 - ay;
            const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            const double ex = px - t * dx, ey = py - t * dy, d2 = ex * ex + ey * ey;
            if (d2 >= reach2) continue;
            const float cover = float(std::min(r + 0.5 - std::sqrt(d2), 1.0));
            float& pixel = image.ink[size_t(y) * size_t(image.width) + size_t(x)];
            pixel = std::max(pixel, cover);
        }
    }
}

// The path's points at even steps along it.
InkPath EvenlySpaced(const InkPath& path, double step) {
    InkPath points{path.front()};
    double carried = 0;  // path length since the last point placed
    for (size_t k = 1; k < path.size(); ++k) {
        const InkPoint a = path[k - 1];
        const double dx = path[k].x - a.x, dy = path[k].y - a.y, length = std::hypot(dx, dy);
        if (length == 0) continue;
        double t = step - carried;
        for (; t <= length; t += step) points.push_back({a.x + dx * t / length, a.y + dy * t / length});
        carried = length - (t - step);
    }
    if (carried > 0 || points.size() == 1) points.push_back(path.back());
    return points;
}

// A run of closely spaced points smoothed with a Gaussian; the window
// narrows towards the run's ends so that they stay in place.
void AppendSmoothedRun(const InkPath& run, double sigma, InkPath& out) {
    const double step = sigma / 3;
    const InkPath even = EvenlySpaced(run, step);
    const int n = int(even.size()), reach = int(std::ceil(2.5 * sigma / step));
    std::vector<double> weights(size_t(reach) + 1);
    for (int j = 0; j <= reach; ++j) weights[size_t(j)] = std::exp(-0.5 * std::pow(j * step / sigma, 2));
    for (int i = 0; i < n; ++i) {
        const int w = std::min({reach, i, n - 1 - i});
        double x = 0, y = 0, total = 0;
        for (int j = -w; j <= w; ++j) {
            const double weight = weights[size_t(std::abs(j))];
            x += weight * even[size_t(i + j)].x, y += weight * even[size_t(i + j)].y, total += weight;
        }
        out.push_back({x / total, y / total});
    }
}

}  // namespace

long InkGrid(const std::vector<EngineStroke>& strokes, const std::vector<int>& which, long minGrid) {
    long grid = 0;
    for (int i : which) {
        const EngineStroke& s = strokes[size_t(i)];
        for (size_t k = 1; k < s.size(); ++k) {
            grid = std::gcd(grid, std::labs(s[k].x - s[k - 1].x));
            grid = std::gcd(grid, std::labs(s[k].y - s[k - 1].y));
        }
    }
    return grid >= std::max(1L, minGrid) ? grid : 0;
}

InkPath SmoothedPath(const InkPath& path, double sigma) {
    if (sigma <= 0 || path.size() < 3) return path;
    const double longMove = 3 * sigma;
    InkPath out, run{path.front()};
    for (size_t k = 1; k <= path.size(); ++k) {
        const bool end = k == path.size();
        if (!end && std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y) <= longMove) {
            run.push_back(path[k]);
            continue;
        }
        AppendSmoothedRun(run, sigma, out);
        if (!end) run = {path[k]};
    }
    return out;
}

bool SmallLetterBand(const std::vector<InkPath>& paths, double letterHeight, double& top, double& bottom) {
    double low = INFINITY, high = -INFINITY;
    for (const InkPath& p : paths)
        for (const InkPoint& q : p) low = std::min(low, q.y), high = std::max(high, q.y);
    const double row = letterHeight / 40;
    if (!(row > 0) || !(high > low)) return false;
    const int rows = int((high - low) / row) + 1;
    std::vector<double> ink(size_t(rows) + 1, 0);  // ink length per row, summed from the top
    for (const InkPath& p : paths) {
        for (size_t k = 1; k < p.size(); ++k) {
            const int r = std::clamp(int(((p[k - 1].y + p[k].y) / 2 - low) / row), 0, rows - 1);
            ink[size_t(r) + 1] += std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
        }
    }
    for (int r = 0; r < rows; ++r) ink[size_t(r) + 1] += ink[size_t(r)];
    const double total = ink[size_t(rows)];
    if (!(total > 0)) return false;
    // The narrowest band of rows holding most of the ink: ascenders,
    // descenders and capitals thin out above and below it.
    int bestFirst = 0, bestEnd = rows;
    for (int first = 0, end = 0; first < rows; ++first) {
        while (end < rows && ink[size_t(end)] - ink[size_t(first)] < kSmallLetterInkShare * total) ++end;
        if (ink[size_t(end)] - ink[size_t(first)] < kSmallLetterInkShare * total) break;
        if (end - first < bestEnd - bestFirst) bestFirst = first, bestEnd = end;
    }
    top = low + bestFirst * row;
    bottom = low + bestEnd * row;
    return true;
}

LineImage DrawLine(const std::vector<EngineStroke>& strokes, const FoundLine& line, const LineDrawing& drawing) {
    LineImage image;
    image.height = drawing.height;
    if (line.strokes.empty()) return image;
    // Level, about the middle of the line at its left end.
    double left = INFINITY;
    for (int i : line.strokes)
        for (const EnginePoint& p : strokes[size_t(i)]) left = std::min(left, double(p.x));
    const double pivotY = line.middle + line.slope * left;
    std::vector<InkPath> paths;
    std::vector<Box> boxes;
    for (int i : line.strokes) {
        paths.push_back(Levelled(strokes[size_t(i)], line.slope, left, pivotY));
        boxes.push_back(BoundsOf(paths.back()));
    }
    // The small letters' band sets the scale: letters of every size come out
    // the same height, as the recogniser reads best.
    double bandTop = 0, bandBottom = 0;
    double letter = line.letterHeight;
    if (SmallLetterBand(paths, line.letterHeight, bandTop, bandBottom) && bandBottom - bandTop > 0.3 * letter) {
        letter = bandBottom - bandTop;
    } else {
        bandTop = pivotY - letter / 2, bandBottom = pivotY + letter / 2;
    }
    letter = std::max(letter, 1.0);
    image.letterHeight = letter;
    const double yScale = drawing.letterPixels / letter;
    double xScale = yScale * drawing.widthScale;

    // Smoothing and pen.
    const long grid = InkGrid(strokes, line.strokes, long(kMinGridToLetter * letter));
    const double sigma = std::max(kSmoothingToLetter * letter, std::min(double(grid), kMaxGridToLetter * letter));
    for (InkPath& p : paths) p = SmoothedPath(p, sigma);
    const double radius = std::max(0.6, drawing.penToLetter * drawing.letterPixels / 2);

    std::vector<std::pair<double, double>> runs;
    for (const Box& b : boxes) runs.push_back({b.left, b.right});
    const double margin = kSideMarginToLetter * drawing.letterPixels;
    ColumnMap columns(runs, xScale, drawing.maxGapToLetter * letter, margin);
    double squeeze = 1;
    if (columns.Width() > drawing.maxWidth) {
        squeeze = (drawing.maxWidth - 2 * margin) / std::max(1.0, columns.Width() - 2 * margin);
        columns = ColumnMap(runs, xScale * squeeze, drawing.maxGapToLetter * letter, margin);
    }
    image.width = std::max(8, int(std::ceil(columns.Width())));
    image.ink.assign(size_t(image.width) * size_t(image.height), 0.0f);
    const double middleRow = image.height / 2.0, bandMiddle = (bandTop + bandBottom) / 2;
    auto Row = [&](double y) { return middleRow + (y - bandMiddle) * yScale; };
    for (const InkPath& p : paths) {
        std::vector<float>& pointColumns = image.pointColumns.emplace_back();
        for (size_t k = 0; k < p.size(); ++k) {
            const InkPoint& a = p[k];
            const InkPoint& b = p[k + 1 < p.size() ? k + 1 : k];
            const double ax = columns.Column(a.x), bx = columns.Column(b.x);
            DrawSegment(image, ax, Row(a.y), bx, Row(b.y), radius);
            pointColumns.push_back(float(ax));
        }
    }
    return image;
}

}  // namespace win::ink
