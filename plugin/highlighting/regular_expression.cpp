/*
 * Wraps PCRE2's 8-bit API behind UTF-16 strings. Compile strips a leading '!' into negated_,
 * converts the pattern to UTF-8 and keeps the compiled code in a unique_ptr whose deleter calls
 * pcre2_code_free. Match and ReplaceAll convert the subject to UTF-8, run pcre2_match with a fresh
 * match-data block of 100 pairs, and convert what they cut out back to UTF-16. Every ovector
 * offset is a byte offset into the UTF-8 copy and is only applied to that copy.
 */
#include "plugin/highlighting/regular_expression.h"

// Must come before pcre2.h, which chooses the 8-bit function names from it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/text/utf.h"

namespace scribova::highlighting {

namespace {

// Room for 100 capture groups, as the option patterns were written for.
constexpr uint32_t kOvectorPairs = 100;

// Frees the match data when a MatchData goes out of scope, on early returns too.
struct MatchDataDeleter {
    void operator()(pcre2_match_data* md) const { pcre2_match_data_free(md); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;


}  // namespace

// code_ holds the compiled pattern as void*; it is cast back here before it is freed.
void CRegularExpression::CodeDeleter::operator()(void* code) const {
    pcre2_code_free(static_cast<pcre2_code*>(code));
}

CRegularExpression::CRegularExpression() = default;

CRegularExpression::CRegularExpression(const std::u16string& pattern) { Compile(pattern); }

CRegularExpression::~CRegularExpression() = default;

bool CRegularExpression::Compile(const std::u16string& pattern) {
    // The old code and message go first, so a failed compile leaves nothing compiled.
    code_.reset();
    error_.clear();
    // "!abc" compiles "abc" with negated_ set. Match and ReplaceAll do not consult the flag.
    negated_ = !pattern.empty() && pattern.front() == u'!';
    const std::string utf8 = utf::Utf16ToUtf8(negated_ ? pattern.substr(1) : pattern);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(),
                                     PCRE2_CASELESS | PCRE2_MULTILINE | PCRE2_UTF, &errorCode,
                                     &errorOffset, nullptr);
    if (code == nullptr) {
        // pcre2_get_error_message cuts the message short to fit the 256 units.
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        error_ = reinterpret_cast<const char*>(message);
        return false;
    }
    code_.reset(code);
    return true;
}

bool CRegularExpression::Match(const std::u16string& subject, int group, std::u16string& text) const {
    text.clear();
    // A group of 100 or more has no pair in the ovector.
    if (!code_ || group < 0 || static_cast<uint32_t>(group) >= kOvectorPairs) return false;
    auto* code = static_cast<pcre2_code*>(code_.get());
    const std::string utf8 = utf::Utf16ToUtf8(subject);
    MatchData md(pcre2_match_data_create(kOvectorPairs, nullptr));
    if (!md) return false;
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), 0, 0, md.get(), nullptr);
    // A negative result means no match or a matching error; both give false.
    if (rc < 0) return false;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
    // A positive rc is one more than the highest group that was set. Example: "(a)|b" on "b" gives
    // rc 1, so group 1 returns true with empty text.
    if (rc != 0 && group >= rc) return true;   // the group took no part in the match
    const PCRE2_SIZE begin = ov[2 * group], end = ov[2 * group + 1];
    // A group below rc that did not take part carries PCRE2_UNSET and leaves text empty.
    if (begin != PCRE2_UNSET && end >= begin) text = utf::Utf8ToUtf16(std::string_view(utf8).substr(begin, end - begin));
    return true;
}

bool CRegularExpression::ReplaceAll(const std::u16string& replacement, const std::u16string& subject,
                                    std::u16string& result) const {
    // The result starts as the subject, so every false return leaves it unchanged.
    result = subject;
    if (!code_) return false;
    auto* code = static_cast<pcre2_code*>(code_.get());
    const std::string utf8 = utf::Utf16ToUtf8(subject);
    const std::string with = utf::Utf16ToUtf8(replacement);
    MatchData md(pcre2_match_data_create(kOvectorPairs, nullptr));
    if (!md) return false;
    std::string out;
    PCRE2_SIZE pos = 0;
    bool any = false;
    // pos may equal the size, so an empty match at the very end is still found.
    while (pos <= utf8.size()) {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), pos, 0, md.get(), nullptr);
        if (rc < 0) break;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
        any = true;
        // Copies the text between the previous match and this one, then the replacement exactly as
        // given.
        out.append(utf8, pos, ov[0] - pos);
        out += with;
        if (ov[1] == ov[0]) {
            // An empty match: copy one character on, so the scan advances.
            if (ov[1] >= utf8.size()) { pos = utf8.size() + 1; break; }
            PCRE2_SIZE next = ov[1] + 1;
            while (next < utf8.size() && (static_cast<unsigned char>(utf8[next]) & 0xC0) == 0x80) ++next;
            out.append(utf8, ov[1], next - ov[1]);
            pos = next;
        } else {
            pos = ov[1];
        }
    }
    // With no match at all, the result stays the subject.
    if (!any) return false;
    if (pos < utf8.size()) out.append(utf8, pos, std::string::npos);
    result = utf::Utf8ToUtf16(out);
    return true;
}

}  // namespace scribova::highlighting
