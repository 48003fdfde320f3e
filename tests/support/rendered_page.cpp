/*
 * Loads pages that pdftoppm rendered into RGB buffers and maps PDF page points onto pixels.
 * Rendering at dpi gives a scale of dpi/72 pixels per point, and y is flipped because image rows
 * count down from the top while page y counts up. The pixel tests and DifferingPixels work on
 * these buffers.
 */
#include "rendered_page.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace scribova::test {

const unsigned char* PageImage::Pixel(int px, int py) const {
    if (px < 0 || py < 0 || px >= width || py >= height) return nullptr;
    // Pixels are stored row by row at 3 bytes each, and the sizes are widened before multiplying.
    return &rgb[(static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 3];
}

const unsigned char* PageImage::At(double x, double y) const {
    // For example, at 144 dpi the scale is 2, and an image 1584 px high is 792 points high. Point
    // (72, 700) then lands at column 144, row (792-700)*2 = 184.
    return Pixel(static_cast<int>(x * scale), static_cast<int>((PageHeight() - y) * scale));
}

void PageImage::PixelBox(double x0, double y0, double x1, double y1, int& left, int& top, int& right,
                         int& bottom) const {
    // The box is clamped to the image, and right and bottom are exclusive bounds for CountIn's
    // loops. Top comes from the larger y because of the flip.
    left = std::max(0, static_cast<int>(std::min(x0, x1) * scale));
    right = std::min(width, static_cast<int>(std::max(x0, x1) * scale));
    top = std::max(0, static_cast<int>((PageHeight() - std::max(y0, y1)) * scale));
    bottom = std::min(height, static_cast<int>((PageHeight() - std::min(y0, y1)) * scale));
}

bool IsRed(const unsigned char* p) { return p[0] > 180 && p[1] < 100 && p[2] < 100; }
bool IsBlank(const unsigned char* p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; }
// IsDark holds when any channel is under 200, so red ink counts as dark. A pixel with every
// channel between 200 and 235 is neither blank nor dark.
bool IsDark(const unsigned char* p) { return p[0] < 200 || p[1] < 200 || p[2] < 200; }

PageImage ReadPpm(const std::filesystem::path& ppm, double scale) {
    PageImage image;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    // Consumes the single whitespace byte after the maximum value, where the binary pixels begin.
    in.get();
    // Only 8-bit P6 is accepted. Anything else returns the default image, which is not Loaded().
    if (!in || magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0) return {};
    image.rgb.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
    if (!in) return {};
    image.scale = scale;
    return image;
}

PageImage RenderWithPdftoppm(const std::filesystem::path& pdf, int page1, int dpi, const std::filesystem::path& dir,
                             const char* password) {
    const std::filesystem::path stem =
        dir / (pdf.stem().string() + "-p" + std::to_string(page1) + "-" + std::to_string(dpi) + "dpi");
    const std::string n = std::to_string(page1);
    const std::string pw = password != nullptr ? std::string(" -opw '") + password + "'" : "";
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -f " + n + " -l " + n + pw + " -singlefile '" +
                                pdf.string() + "' '" + stem.string() + "' 2>/dev/null";
    // Removing a leftover file from an earlier run means ReadPpm can only read what this run
    // wrote.
    std::filesystem::remove(stem.string() + ".ppm");
    if (std::system(command.c_str()) != 0) return {};
    return ReadPpm(stem.string() + ".ppm", dpi / 72.0);
}

int DifferingPixels(const PageImage& a, const PageImage& b, int tolerance) {
    // Only a is tested for Loaded(), because equal sizes then make b loaded too.
    if (!a.Loaded() || a.width != b.width || a.height != b.height) return -1;
    int differing = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(static_cast<int>(a.rgb[i + c]) - static_cast<int>(b.rgb[i + c])) > tolerance) {
                // A pixel counts once, however many of its channels differ.
                ++differing;
                break;
            }
    return differing;
}

}  // namespace scribova::test
