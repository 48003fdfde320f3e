// The host's one MuPDF context (user-interface thread only) and the guard
// through which every MuPDF call sequence runs.
//
// MuPDF reports errors with setjmp/longjmp. A guarded body therefore must not
// own any C++ object with a destructor, and must not throw: it runs inside
// fz_try, and a MuPDF error is turned into a host error only after the block
// has ended.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "sdk/except.h"

namespace hostapp::pdf {

fz_context* Ctx();

using GuardedProc = void (*)(fz_context* ctx, void* data);

// Runs proc inside fz_try. Returns true on success; on failure keeps MuPDF's
// message for LastError().
bool RunGuarded(GuardedProc proc, void* data);
const std::string& LastError();

// Runs body(ctx) guarded; raises a host error with the given code when MuPDF
// failed. The body's locals must be plain (pointers, numbers).
template <typename Body>
void Guard(Body&& body, ASErrorCode code = pdErrGeneral) {
    auto trampoline = [](fz_context* ctx, void* data) { (*static_cast<Body*>(data))(ctx); };
    if (!RunGuarded(trampoline, &body)) ASRaise(code);
}

// Like Guard, but answers false instead of raising.
template <typename Body>
bool TryGuard(Body&& body) {
    auto trampoline = [](fz_context* ctx, void* data) { (*static_cast<Body*>(data))(ctx); };
    return RunGuarded(trampoline, &body);
}

// A page can claim any size: a picture beyond this many pixels is refused
// rather than allocated (a front end asks for the part it shows).
constexpr double kMaxPicturePixels = 64.0 * 1024 * 1024;
inline bool PictureTooLarge(fz_irect area) {
    return static_cast<double>(area.x1 - area.x0) * (area.y1 - area.y0) > kMaxPicturePixels;
}
// Why a picture was refused: "page N would be a picture of W x H pixels
// <scale>, more than the ... pixels the host draws at once; <advice>".
inline std::string PictureTooLargeText(int page, fz_irect area, const std::string& scale, const std::string& advice) {
    return "page " + std::to_string(page + 1) + " would be a picture of " + std::to_string(area.x1 - area.x0) + " x " +
           std::to_string(area.y1 - area.y0) + " pixels " + scale + ", more than the " +
           std::to_string(static_cast<long long>(kMaxPicturePixels)) + " pixels the host draws at once; " + advice;
}

// Draws page through m into a new white RGB pixmap (no alpha) covering area,
// which the caller drops; throws when the picture is too large. Call inside
// a guard.
fz_pixmap* DrawPage(fz_context* ctx, fz_page* page, fz_matrix m, fz_irect area);

// Warnings MuPDF printed since the last call to TakeWarnings.
std::vector<std::string> TakeWarnings();

}  // namespace hostapp::pdf
