// Content bytes as PDF tokens, through MuPDF's lexer; inline image data is
// skipped whole.
#pragma once

#include <string>

#include "hostapp/pdf/content.h"

namespace hostapp::pdf {

// One lexed token with where it ends in the content bytes.
struct Lexed {
    pdf_token tok = PDF_TOK_EOF;
    size_t end = 0;
    double number = 0;
    std::string text;
    pdf_obj* dict = nullptr;   // an inline dictionary (owned by the caller)
};

// The lexer state: a MuPDF stream over the bytes and its scratch buffer.
class Lexer {
public:
    Lexer(const std::string& bytes, pdf_document* doc);
    ~Lexer();
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // The next token; PDF_TOK_ERROR or PDF_TOK_EOF end the walk.
    Lexed Next();
    // After the ID operator of an inline image: skips its data up to and
    // including EI. False when no EI follows.
    bool SkipInlineImageData(size_t from, size_t& end);

private:
    bool Seek(size_t pos);

    const std::string& bytes_;
    pdf_document* doc_;
    fz_stream* stm_ = nullptr;
    pdf_lexbuf buf_{};
    bool ok_ = false;
};

}  // namespace hostapp::pdf
