/*
 * Turns the caller's term list into the map the search engine runs on, and reads that map's values
 * back. PrepareTermMap strips inline options such as ",{note:...}" from each term's text, trims
 * and collapses the rest into the key, and stores a comma-separated spec of colour, pages, note,
 * author and subject. Commas and quotes in its text fields are escaped as numeric character
 * references, and a repeated key only gains its page in the pages field. SplitTermSpec,
 * DecodeCharacterReferences and PageListAdmits undo that encoding when a style is read.
 */
#include "plugin/highlighting/search_terms.h"

#include <cstdlib>

#include "platform/text/utf.h"
#include "plugin/highlighting/regular_expression.h"

namespace scribova::highlighting {

namespace {

// Initial bucket count of the term map.
constexpr size_t kTermMapBuckets = 1021;

// ASCII white space plus the no-break space, the ideographic space and the spaces U+2000 to
// U+200A.
bool IsWhiteSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == 0xA0 ||
           c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads up to two hex digits, stopping at the first that is not one.
ASUns32 HexPair(char16_t a, char16_t b) {
    const int hi = HexDigit(a);
    // HexPair('F','x') is 15 and HexPair('x','F') is 0.
    if (hi < 0) return 0;
    const int lo = HexDigit(b);
    if (lo < 0) return static_cast<ASUns32>(hi);
    return static_cast<ASUns32>(hi * 16 + lo);
}

std::u16string Decimal(long long v) { return utf::Utf8ToUtf16(std::to_string(v)); }

// Each option must follow a comma, spaces allowed between, and its value ends at the first closing
// brace. A colour value admits only uppercase letters and digits.
struct OptionPatterns {
    CRegularExpression color{u",[ ]*{color:([A-Z0-9]+)}"};
    CRegularExpression note{u",[ ]*{note:([^}]+)}"};
    CRegularExpression author{u",[ ]*{author:([^}]+)}"};
    CRegularExpression subject{u",[ ]*{subject:([^}]+)}"};
};

// Takes the first match's value of one option and removes every match of it
// from the working text. False when the option is absent.
bool TakeOption(const CRegularExpression& pattern, std::u16string& working, std::u16string& value) {
    // If ReplaceAll fails, the working text is left as it was.
    if (!pattern.Match(working, 1, value)) return false;
    std::u16string rest;
    if (pattern.ReplaceAll(u"", working, rest)) working = std::move(rest);
    return true;
}

// Any negative page is written as -1, which PageListAdmits reads as every page. The colour goes
// through ASInt32, so large values appear negative and ReadTermStyle casts them back.
std::u16string FormatTermSpec(ASUns32 color, ASInt32 page, const std::u16string& note,
                              const std::u16string& author, const std::u16string& subject) {
    std::u16string spec = Decimal(static_cast<ASInt32>(color));
    spec += u',';
    spec += Decimal(page < 0 ? -1 : page);
    spec += u',';
    spec += note;
    spec += u',';
    spec += author;
    spec += u',';
    spec += subject;
    return spec;
}

}  // namespace

// Six hex digits, or seven with the first character ignored, read as red, green and blue pairs and
// packed as red + green * 256 + blue * 65536: "FF8000" gives 255 + 128 * 256 = 33023. Any other
// length gives 0.
ASUns32 ParseOptionColor(const std::u16string& value) {
    std::u16string digits;
    if (value.size() == 6) digits = value;
    else if (value.size() == 7) digits = value.substr(1);
    else return 0;
    const ASUns32 r = HexPair(digits[0], digits[1]);
    const ASUns32 g = HexPair(digits[2], digits[3]);
    const ASUns32 b = HexPair(digits[4], digits[5]);
    return r + g * 256 + b * 65536;
}

// Commas and double quotes become numeric references, ',' as "&#44;", so a field can never split
// the spec.
std::u16string EncodeFieldText(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u',' || c == u'"') {
            out += u"&#";
            out += Decimal(c);
            out += u';';
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string TrimWhiteSpace(const std::u16string& text) {
    size_t b = 0, e = text.size();
    while (b < e && IsWhiteSpace(text[b])) ++b;
    while (e > b && IsWhiteSpace(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// Only runs of ASCII spaces shrink to one; tabs and other white space stay as they are.
std::u16string CollapseSpaces(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (!(c == u' ' && !out.empty() && out.back() == u' ')) out += c;
    return out;
}

// Options are taken from the text before the key is made, so they never reach the search, and
// override the caller's colour and note. Keys that are empty after trimming are dropped. A
// repeated key keeps its first colour and fields; only its page is inserted at the front of the
// pages field, so pages 3 then 5 give "5;3".
TermMap PrepareTermMap(const std::vector<CHighlightText>& terms) {
    const OptionPatterns patterns;
    TermMap map(kTermMapBuckets);
    for (const CHighlightText& term : terms) {
        ASUns32 color = term.color;
        // A caller's note may hold separators too; store it like option text.
        std::u16string note = EncodeFieldText(term.note), author, subject, value;
        std::u16string working = term.text;
        if (TakeOption(patterns.color, working, value)) color = ParseOptionColor(value);
        if (TakeOption(patterns.note, working, value)) note = EncodeFieldText(value);
        if (TakeOption(patterns.author, working, value)) author = EncodeFieldText(value);
        if (TakeOption(patterns.subject, working, value)) subject = EncodeFieldText(value);

        std::u16string key = TrimWhiteSpace(working);
        if (key.empty()) continue;
        key = CollapseSpaces(key);

        auto found = map.find(key);
        if (found == map.end()) {
            map.emplace(std::move(key), FormatTermSpec(color, term.page, note, author, subject));
            continue;
        }
        std::u16string& spec = found->second;
        const size_t comma = spec.find(u',');
        spec.insert(comma == std::u16string::npos ? spec.size() : comma + 1, Decimal(term.page) + u";");
    }
    return map;
}

// Commas split fields outside double quotes. Inside quotes, a doubled quote is one literal quote;
// other quotes only toggle quoting and are dropped. A final comma starts no field, so "1,2," gives
// two fields.
std::vector<std::u16string> SplitTermSpec(const std::u16string& spec) {
    std::vector<std::u16string> fields;
    std::u16string field;
    bool quoted = false;
    for (size_t i = 0; i < spec.size(); ++i) {
        const char16_t c = spec[i];
        if (c == u'"') {
            if (quoted && i + 1 < spec.size() && spec[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == u',' && !quoted) {
            fields.push_back(std::move(field));
            field.clear();
            if (i + 1 == spec.size()) return fields;   // a final ',' starts no field
        } else {
            field += c;
        }
    }
    fields.push_back(std::move(field));
    return fields;
}

// Finds the first well-formed "&#digits;", replaces every copy of it with one UTF-16 unit, and
// starts over from the beginning, so text produced by a replacement is scanned again. The value is
// kept modulo 65536; "&#;" and a reference without ';' are left alone.
std::u16string DecodeCharacterReferences(std::u16string text) {
    for (;;) {
        // Find the first well-formed reference "&#digits;".
        size_t at = 0;
        std::u16string reference;
        unsigned long code = 0;
        while ((at = text.find(u"&#", at)) != std::u16string::npos) {
            size_t j = at + 2;
            unsigned long n = 0;
            while (j < text.size() && text[j] >= u'0' && text[j] <= u'9') {
                n = (n * 10 + (text[j] - u'0')) % 65536;
                ++j;
            }
            if (j > at + 2 && j < text.size() && text[j] == u';') {
                reference = text.substr(at, j + 1 - at);
                code = n;
                break;
            }
            at += 2;
        }
        if (reference.empty()) return text;
        const std::u16string unit(1, static_cast<char16_t>(code));
        for (size_t p = text.find(reference); p != std::u16string::npos; p = text.find(reference, p + 1))
            text.replace(p, reference.size(), unit);
    }
}

// Segments between ';' are read as decimal numbers, with empty ones skipped, and a negative
// segment admits every page. An empty list admits no page.
bool PageListAdmits(const std::u16string& pageList, ASInt32 pageNum) {
    size_t start = 0;
    while (start <= pageList.size()) {
        size_t end = pageList.find(u';', start);
        if (end == std::u16string::npos) end = pageList.size();
        if (end > start) {
            const long v = std::strtol(utf::Utf16ToUtf8(pageList.substr(start, end - start)).c_str(), nullptr, 10);
            if (v < 0 || v == pageNum) return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace scribova::highlighting
