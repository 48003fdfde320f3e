/*
 * Draws pages of an open document through MuPDF and hands the results back as PNG bytes or RGBA
 * rows, and encodes caller-supplied RGBA pixels as PNG. Every page picture uses one device matrix
 * from PictureMatrix, so PagePictureBox reports the same pixel grid the renderers draw into.
 * RenderPagePng and RenderPagePixels check their arguments, bring the page's appearances up to
 * date, then draw the clipped part through RenderPixmapOrRaise. A part that PictureTooLarge
 * refuses raises genErrBadParm with a detail text instead of being drawn. Each pixmap is dropped
 * by whoever finishes with it.
 */
#include "hostapp/pdf/page_image.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "hostapp/pdf/engine.h"
#include "hostapp/pdf/model.h"

namespace hostapp::pdf {
namespace {

// The page's device transform: MuPDF's page space (crop box, page rotation
// applied) scaled by the zoom and turned by the view's rotation, moved so
// that the picture starts at 0,0.
fz_matrix PictureMatrix(fz_rect bounds, double zoom, int viewRotation) {
    // Scale comes first, then rotation. For bounds 0,0,612,792 at zoom 2 and rotation 90, the
    // scaled rect spans x 0..1224 and y 0..1584. Rotating sends (x,y) to (-y,x), giving x -1584..0
    // and y 0..1224. The translation then adds 1584 to x.
    fz_matrix m = fz_scale(static_cast<float>(zoom), static_cast<float>(zoom));
    m = fz_concat(m, fz_rotate(static_cast<float>(viewRotation)));
    const fz_rect turned = fz_transform_rect(bounds, m);
    return fz_concat(m, fz_translate(-turned.x0, -turned.y0));
}

void CheckPictureArgs(PDDocRec_& doc, int page, double zoom, int viewRotation) {
    if (page < 0 || page >= PageCount(doc)) ASRaise(pdErrBadPageNumber);
    // Written as a negated range so that a NaN zoom fails too. Negative multiples of 90 such as
    // -90 pass, while 45 raises.
    if (!(zoom >= 0.01 && zoom <= 64.0) || viewRotation % 90 != 0) ASRaise(genErrBadParm);
}

// Copies the bytes out. The caller still owns the buffer and drops it.
std::string TakeBuffer(fz_context* ctx, fz_buffer* buffer) {
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, buffer, &data);
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace

PixelBox PagePictureBox(PDDoc handle, int page, double zoom, int viewRotation) {
    PDDocRec_& doc = CheckDoc(handle);
    CheckPictureArgs(doc, page, zoom, viewRotation);
    pdf_document* pdoc = doc.doc;
    fz_irect box{};
    Guard([&](fz_context* ctx) {
        fz_page* fzpage = nullptr;
        // fz_var keeps fzpage readable in fz_always after a throw, which may still leave it null.
        fz_var(fzpage);
        fz_try(ctx) {
            fzpage = fz_load_page(ctx, &pdoc->super, page);
            const fz_rect bounds = fz_bound_page(ctx, fzpage);
            // Transforming the page's own bounds by its matrix puts the picture at 0,0, up to
            // rounding.
            box = fz_round_rect(fz_transform_rect(bounds, PictureMatrix(bounds, zoom, viewRotation)));
        }
        fz_always(ctx) { fz_drop_page(ctx, fzpage); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    return PixelBox{box.x0, box.y0, box.x1, box.y1};
}

namespace {

// Renders the part clip of the page picture into a new pixmap, which the
// caller drops; inside a guard. Null when the part is too large to draw:
// refused is then its box.
fz_pixmap* RenderPixmap(fz_context* ctx, pdf_document* pdoc, int page, double zoom, int viewRotation, const PixelBox& clip,
                        fz_irect& refused) {
    fz_page* fzpage = nullptr;
    fz_pixmap* pix = nullptr;
    fz_var(fzpage);
    fz_var(pix);
    fz_try(ctx) {
        fzpage = fz_load_page(ctx, &pdoc->super, page);
        const fz_rect bounds = fz_bound_page(ctx, fzpage);
        const fz_matrix m = PictureMatrix(bounds, zoom, viewRotation);
        fz_irect area = fz_round_rect(fz_transform_rect(bounds, m));
        area = fz_intersect_irect(area, fz_make_irect(clip.x0, clip.y0, clip.x1, clip.y1));
        // When the clip misses the picture, a 1x1 area at 0,0 is drawn, so a pixmap is still made.
        // For example, clip 0,0,0,0 gives one pixel.
        if (fz_is_empty_irect(area)) area = fz_make_irect(0, 0, 1, 1);
        // Refusal leaves pix null and records the area, which the caller turns into the error
        // detail.
        if (PictureTooLarge(area)) refused = area;
        else pix = DrawPage(ctx, fzpage, m, area);
    }
    fz_always(ctx) { fz_drop_page(ctx, fzpage); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return pix;
}

// Renders as RenderPixmap; a part too large to draw raises genErrBadParm
// with the reason as the error detail.
fz_pixmap* RenderPixmapOrRaise(pdf_document* pdoc, int page, double zoom, int viewRotation, const PixelBox& clip) {
    fz_pixmap* pix = nullptr;
    fz_irect refused{};
    // Rendering runs inside the guard, but the size refusal is raised after it, as genErrBadParm.
    Guard([&](fz_context* ctx) { pix = RenderPixmap(ctx, pdoc, page, zoom, viewRotation, clip, refused); });
    if (pix == nullptr) {
        SetErrorDetail(PictureTooLargeText(page, refused, "at this zoom", "zoom out"));
        ASRaise(genErrBadParm);
    }
    return pix;
}

}  // namespace

fz_pixmap* DrawPage(fz_context* ctx, fz_page* page, fz_matrix m, fz_irect area) {
    // Checked here as well, because DrawPage can be called directly. The throw is a MuPDF error,
    // so the caller's fz_catch handles it.
    if (PictureTooLarge(area)) fz_throw(ctx, FZ_ERROR_GENERIC, "picture too large");
    fz_pixmap* pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), area, nullptr, 0);
    fz_device* dev = nullptr;
    fz_var(dev);
    fz_try(ctx) {
        // The pixmap has no alpha. Clearing to 0xFF gives white paper under the page.
        fz_clear_pixmap_with_value(ctx, pix, 0xFF);
        dev = fz_new_draw_device(ctx, m, pix);
        // The page matrix is already held by the draw device, so the page runs with the identity.
        fz_run_page(ctx, page, dev, fz_identity, nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) { fz_drop_device(ctx, dev); }
    fz_catch(ctx) {
        // The pixmap is dropped only on failure. On success it belongs to the caller.
        fz_drop_pixmap(ctx, pix);
        fz_rethrow(ctx);
    }
    return pix;
}

std::string RenderPagePng(PDDoc handle, int page, double zoom, int viewRotation, const PixelBox& clip) {
    PDDocRec_& doc = CheckDoc(handle);
    CheckPictureArgs(doc, page, zoom, viewRotation);
    // Queued appearances are drawn first, so annotations show their current state.
    SynthesizeAppearances(doc, page, AppearanceScope::Queued);
    pdf_document* pdoc = doc.doc;
    fz_buffer* png = nullptr;
    fz_pixmap* pix = RenderPixmapOrRaise(pdoc, page, zoom, viewRotation, clip);
    Guard([&](fz_context* ctx) {
        fz_try(ctx) { png = fz_new_buffer_from_pixmap_as_png(ctx, pix, fz_default_color_params); }
        // The pixmap is dropped whether or not PNG encoding throws.
        fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    fz_context* ctx = Ctx();
    std::string out = TakeBuffer(ctx, png);
    fz_drop_buffer(ctx, png);
    return out;
}

PagePixels RenderPagePixels(PDDoc handle, int page, double zoom, int viewRotation, const PixelBox& clip) {
    PDDocRec_& doc = CheckDoc(handle);
    CheckPictureArgs(doc, page, zoom, viewRotation);
    SynthesizeAppearances(doc, page, AppearanceScope::Queued);
    pdf_document* pdoc = doc.doc;
    fz_pixmap* pix = RenderPixmapOrRaise(pdoc, page, zoom, viewRotation, clip);
    fz_context* ctx = Ctx();
    const auto drop = [ctx](fz_pixmap* p) { fz_drop_pixmap(ctx, p); };
    // Drops the pixmap on every exit, including exceptions from the copy below.
    const std::unique_ptr<fz_pixmap, decltype(drop)> held(pix, drop);
    const fz_irect area = fz_pixmap_bbox(ctx, pix);
    // Rows may be padded, so each row is found by stride rather than by width*3.
    const int width = area.x1 - area.x0, height = area.y1 - area.y0, stride = static_cast<int>(fz_pixmap_stride(ctx, pix));
    const unsigned char* samples = fz_pixmap_samples(ctx, pix);
    // Prefilling with 0xFF sets every alpha byte to 255. The loop copies only the three colour
    // samples of each pixel.
    PagePixels out{PixelBox{area.x0, area.y0, area.x1, area.y1}, std::string(static_cast<size_t>(width) * height * 4, '\xFF')};
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = samples + static_cast<size_t>(y) * stride;
        char* to = out.rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            to[x * 4] = static_cast<char>(row[x * 3]);
            to[x * 4 + 1] = static_cast<char>(row[x * 3 + 1]);
            to[x * 4 + 2] = static_cast<char>(row[x * 3 + 2]);
        }
    }
    return out;
}

std::string EncodeRgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    // The size product is taken in size_t, so a large width*height is compared without int
    // overflow.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        ASRaise(genErrBadParm);
    const std::uint8_t* pixels = rgba.data();
    fz_buffer* png = nullptr;
    Guard([&](fz_context* ctx) {
        fz_pixmap* pix = nullptr;
        fz_var(pix);
        fz_try(ctx) {
            // With alpha set, each pixel holds 4 samples, and rows are read by stride.
            pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 1);
            // MuPDF pixmaps with alpha hold premultiplied colour.
            unsigned char* dst = fz_pixmap_samples(ctx, pix);
            const int stride = fz_pixmap_stride(ctx, pix);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* s = pixels + (static_cast<size_t>(y) * width + x) * 4;
                    unsigned char* d = dst + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
                    // For example, s = 200,100,0,128 gives d = 100,50,0,128 (200*128/255 truncates
                    // to 100). The largest product, 255*255, fits in an int.
                    d[0] = static_cast<unsigned char>(s[0] * s[3] / 255);
                    d[1] = static_cast<unsigned char>(s[1] * s[3] / 255);
                    d[2] = static_cast<unsigned char>(s[2] * s[3] / 255);
                    d[3] = s[3];
                }
            }
            png = fz_new_buffer_from_pixmap_as_png(ctx, pix, fz_default_color_params);
        }
        fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    fz_context* ctx = Ctx();
    std::string out = TakeBuffer(ctx, png);
    fz_drop_buffer(ctx, png);
    return out;
}

}  // namespace hostapp::pdf
