/*
 * Wraps MuPDF's lexer over one string's bytes. The constructor opens a memory stream and a scratch
 * buffer. Next lexes one token, copies its number or text out of that buffer, and parses a whole
 * inline dictionary when one opens. SkipInlineImageData scans the raw bytes for EI and moves the
 * stream past it. Every MuPDF call runs inside TryGuard, so a thrown error becomes a false or
 * PDF_TOK_ERROR result, never an exception. The stream reads the string in place and bytes_ is a
 * reference, so the string must outlive the lexer.
 */
#include "hostapp/pdf/content_lexer.h"

#include <cstring>

namespace hostapp::pdf {
namespace {

// NUL counts as white space, as PDF content allows.
bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) { return std::strchr("()<>[]{}/%", c) != nullptr; }

}  // namespace

Lexer::Lexer(const std::string& bytes, pdf_document* doc) : bytes_(bytes), doc_(doc) {
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes_.data());
    const size_t size = bytes_.size();
    fz_stream* stm = nullptr;
    pdf_lexbuf* buf = &buf_;
    // ok_ stays false when opening or buffer setup throws; the destructor then skips
    // pdf_lexbuf_fin, and Next yields only EOF.
    ok_ = TryGuard([&](fz_context* ctx) {
        stm = fz_open_memory(ctx, data, size);
        pdf_lexbuf_init(ctx, buf, PDF_LEXBUF_SMALL);
    });
    stm_ = stm;
}

Lexer::~Lexer() {
    fz_context* ctx = Ctx();
    if (ok_) pdf_lexbuf_fin(ctx, &buf_);
    fz_drop_stream(ctx, stm_);
}

Lexed Lexer::Next() {
    Lexed out;
    // Lexed defaults to PDF_TOK_EOF, so a lexer that failed to set up reads as empty content.
    if (!ok_) return out;
    pdf_token tok = PDF_TOK_ERROR;
    size_t end = 0;
    pdf_obj* dict = nullptr;
    fz_stream* stm = stm_;
    pdf_lexbuf* buf = &buf_;
    pdf_document* doc = doc_;
    const bool lexed = TryGuard([&](fz_context* ctx) {
        tok = pdf_lex(ctx, stm, buf);
        // A << is read through to its >> here, so the caller gets one token whose dict it must
        // drop.
        if (tok == PDF_TOK_OPEN_DICT) dict = pdf_parse_dict(ctx, doc, stm, buf);
        // The stream offset after the token is the element boundary the parser cuts bytes at.
        end = static_cast<size_t>(fz_tell(ctx, stm));
    });
    if (!lexed) {
        out.tok = PDF_TOK_ERROR;
        return out;
    }
    out.tok = tok;
    out.end = end;
    out.dict = dict;
    // Values are copied now because the next pdf_lex overwrites buf_.
    if (tok == PDF_TOK_INT) out.number = static_cast<double>(buf_.i);
    else if (tok == PDF_TOK_REAL) out.number = buf_.f;
    else if (tok == PDF_TOK_KEYWORD || tok == PDF_TOK_NAME) out.text.assign(buf_.scratch);
    else if (tok == PDF_TOK_TRUE) out.text = "true";
    else if (tok == PDF_TOK_FALSE) out.text = "false";
    else if (tok == PDF_TOK_NULL) out.text = "null";
    return out;
}

bool Lexer::SkipInlineImageData(size_t from, size_t& end) {
    size_t pos = from + 1;   // one white-space byte follows ID
    while (pos + 2 <= bytes_.size()) {
        // EI only counts with white space before it and white space, a delimiter or the end after
        // it; for example, "xEIy" inside image data is passed over, and the search resumes two
        // bytes later.
        const size_t at = bytes_.find("EI", pos);
        if (at == std::string::npos) return false;
        const bool before = at > 0 && IsSpace(bytes_[at - 1]);
        const bool after = at + 2 == bytes_.size() || IsSpace(bytes_[at + 2]) || IsDelimiter(bytes_[at + 2]);
        if (before && after) {
            end = at + 2;
            // Moves the MuPDF stream to the EI's end so Next resumes after the image; a failed
            // seek returns false.
            return Seek(end);
        }
        pos = at + 2;
    }
    return false;
}

bool Lexer::Seek(size_t pos) {
    fz_stream* stm = stm_;
    return TryGuard([&](fz_context* ctx) { fz_seek(ctx, stm, static_cast<int64_t>(pos), SEEK_SET); });
}

}  // namespace hostapp::pdf
