// CRegularExpression: a thin wrapper over PCRE2 (8-bit library, UTF) used to
// read the inline options of search terms. Patterns are compiled caseless,
// multi-line and UTF; subjects and results are UTF-16 and travel as UTF-8
// through PCRE2.
#pragma once

#include <memory>
#include <string>

namespace scribova::highlighting {

class CRegularExpression {
public:
    CRegularExpression();
    explicit CRegularExpression(const std::u16string& pattern);
    ~CRegularExpression();
    CRegularExpression(const CRegularExpression&) = delete;
    CRegularExpression& operator=(const CRegularExpression&) = delete;

    // A leading '!' is dropped and marks the expression as negated. On
    // failure the compiler's message is kept and the object matches nothing.
    bool Compile(const std::u16string& pattern);
    bool IsCompiled() const { return code_ != nullptr; }
    bool IsNegated() const { return negated_; }
    const std::string& ErrorMessage() const { return error_; }

    // First match from the start of the subject; text receives the requested
    // capture group (0 is the whole match; an unset group gives "").
    bool Match(const std::u16string& subject, int group, std::u16string& text) const;
    // Replaces every non-overlapping match, left to right; false when there
    // is none (result then holds the subject unchanged).
    bool ReplaceAll(const std::u16string& replacement, const std::u16string& subject,
                    std::u16string& result) const;

private:
    struct CodeDeleter {
        void operator()(void* code) const;
    };
    std::unique_ptr<void, CodeDeleter> code_;
    bool negated_ = false;
    std::string error_;
};

}  // namespace scribova::highlighting
