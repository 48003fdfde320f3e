// Pictures for an interactive front end: a page of an open document as the
// page view shows it (its zoom, its rotation added to the page's own, with
// the document's unsaved changes), whole or a part of it, and plain RGBA
// pixels (toolbar bitmaps, cursors), each as PNG bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/types.h"

namespace hostapp::pdf {

// A part of a page picture, in its pixels (0,0 is the picture's top-left).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The page picture's size in pixels at zoom and view rotation.
PixelBox PagePictureBox(PDDoc doc, int page, double zoom, int viewRotation);

// Renders the part clip of the page picture (clipped to the picture; empty
// when nothing is left) with annotations, appearances brought up to date
// first. Raises pdErrBadPageNumber or genErrBadParm; a MuPDF failure raises
// pdErrGeneral.
std::string RenderPagePng(PDDoc doc, int page, double zoom, int viewRotation, const PixelBox& clip);

// The same part as plain pixels: RGBA, 4 bytes each (alpha 255), rows top to
// bottom; box is where they lie in the page picture. Raises as RenderPagePng.
struct PagePixels {
    PixelBox box;
    std::string rgba;
};
PagePixels RenderPagePixels(PDDoc doc, int page, double zoom, int viewRotation, const PixelBox& clip);

// rgba: width x height pixels, 4 bytes each, rows top to bottom.
std::string EncodeRgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace hostapp::pdf
