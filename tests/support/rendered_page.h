// Pages rendered by poppler's pdftoppm (a renderer other than ours) and read
// pixel by pixel: what a reader of a saved file sees.
#pragma once

#include <filesystem>
#include <vector>

namespace scribova::test {

struct PageImage {
    int width = 0, height = 0;
    double scale = 1;   // pixels per point
    std::vector<unsigned char> rgb;

    bool Loaded() const { return width > 0 && height > 0; }
    double PageHeight() const { return height / scale; }
    // The pixel at column px, row py counted from the top left; nullptr outside.
    const unsigned char* Pixel(int px, int py) const;
    // The pixel under a page point (PDF user space, origin bottom left); nullptr outside.
    const unsigned char* At(double x, double y) const;

    // Whether the pixel under a page point exists and matches pred.
    template <typename Pred>
    bool Matches(double x, double y, Pred pred) const {
        const unsigned char* p = At(x, y);
        return p != nullptr && pred(p);
    }
    // Pixels matching pred in the whole image.
    template <typename Pred>
    int Count(Pred pred) const {
        int n = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += pred(&rgb[i]) ? 1 : 0;
        return n;
    }
    // Pixels matching pred inside a rectangle of page points (any two opposite corners).
    template <typename Pred>
    int CountIn(double x0, double y0, double x1, double y1, Pred pred) const {
        int left, top, right, bottom;
        PixelBox(x0, y0, x1, y1, left, top, right, bottom);
        int n = 0;
        for (int py = top; py < bottom; ++py)
            for (int px = left; px < right; ++px) n += pred(Pixel(px, py)) ? 1 : 0;
        return n;
    }
    // Rows matching pred in the unbroken run through page point (x, y), down
    // the pixel column under x: a drawn line's thickness in pixels.
    template <typename Pred>
    int Thickness(double x, double y, Pred pred) const {
        const int px = static_cast<int>(x * scale), py = static_cast<int>((PageHeight() - y) * scale);
        const auto hit = [&](int row) {
            const unsigned char* p = Pixel(px, row);
            return p != nullptr && pred(p);
        };
        if (!hit(py)) return 0;
        int top = py, bottom = py;
        while (hit(top - 1)) --top;
        while (hit(bottom + 1)) ++bottom;
        return bottom - top + 1;
    }

private:
    void PixelBox(double x0, double y0, double x1, double y1, int& left, int& top, int& right, int& bottom) const;
};

// Clearly red (the red pen's ink), near white, or not white.
bool IsRed(const unsigned char* p);
bool IsBlank(const unsigned char* p);
bool IsDark(const unsigned char* p);

// A binary PPM (P6) file; an image that is not Loaded() when it cannot be read.
PageImage ReadPpm(const std::filesystem::path& ppm, double scale = 1);
// Page page1 (from 1) of pdf at dpi, through pdftoppm; the PPM is kept in dir.
PageImage RenderWithPdftoppm(const std::filesystem::path& pdf, int page1, int dpi, const std::filesystem::path& dir,
                             const char* password = nullptr);
// Pixels of two renders of one size where some channel differs by more than
// tolerance; -1 when the sizes differ or either is missing.
int DifferingPixels(const PageImage& a, const PageImage& b, int tolerance);

}  // namespace scribova::test
