/*
 * Owns the host's single MuPDF context, made on first use, whose warning and error callbacks fill
 * process-wide stores. It runs guarded procedures inside fz_try, so a MuPDF failure becomes a
 * false result with its message kept for LastError. Warnings gather until TakeWarnings empties
 * them.
 */
#include "hostapp/pdf/engine.h"

#include <cstdio>

namespace hostapp::pdf {
namespace {

std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

std::string& ErrorText() {
    static std::string text;
    return text;
}

void CollectWarning(void*, const char* message) {
    // At most 1000 warnings are kept between TakeWarnings calls; later ones are dropped.
    if (Warnings().size() < 1000) Warnings().emplace_back(message);
}

void DropError(void*, const char* message) { ErrorText() = message; }

}  // namespace

fz_context* Ctx() {
    static fz_context* ctx = [] {
        fz_context* c = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        if (c == nullptr) {
            std::fprintf(stderr, "scribova-host: cannot create the PDF engine\n");
            std::abort();
        }
        fz_register_document_handlers(c);
        fz_set_warning_callback(c, CollectWarning, nullptr);
        fz_set_error_callback(c, DropError, nullptr);
        return c;
    }();
    return ctx;
}

bool RunGuarded(GuardedProc proc, void* data) {
    fz_context* ctx = Ctx();
    // fz_caught() can be 0 after some failures: keep our own flag.
    volatile bool failed = false;
    fz_try(ctx) { proc(ctx, data); }
    fz_catch(ctx) {
        failed = true;
        ErrorText() = fz_caught_message(ctx);
    }
    return !failed;
}

const std::string& LastError() { return ErrorText(); }

std::vector<std::string> TakeWarnings() {
    std::vector<std::string> out;
    out.swap(Warnings());
    return out;
}

}  // namespace hostapp::pdf
