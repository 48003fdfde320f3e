/*
 * Changes one preference by its name. A key of the settings record is looked up in a table of
 * parsers that write straight into Settings(). A name of the form "Pen<id>.<key>" is split, its
 * pen is looked up with FindPen, and its key is parsed and passed to the pen setters. Each value
 * is parsed and range-checked before anything is written, so a refusal leaves everything as it was
 * and returns a reason prefixed with the setting's name.
 */
#include "plugin/settings/setting_by_name.h"

#include <charconv>
#include <functional>
#include <map>

#include "plugin/settings/settings.h"

namespace scribova {
namespace {

// Whole numbers in decimal, or hexadecimal after 0x.
bool ParseInt(const std::string& text, long long low, long long high, long long& out) {
    // "0x1F" parses in base 16 as 31, while "0x" alone has too few characters, is parsed in
    // decimal and fails. A sign is allowed only in decimal, and the whole text must be used, so
    // "12 " and "" are refused.
    int base = 10;
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) base = 16, digits = digits.substr(2);
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, out, base);
    return error == std::errc() && stop == end && out >= low && out <= high;
}

bool ParseBool(const std::string& text, bool& out) {
    // Only these exact lower-case spellings count.
    if (text == "1" || text == "true" || text == "on") return out = true, true;
    if (text == "0" || text == "false" || text == "off") return out = false, true;
    return false;
}

std::string Range(long long low, long long high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

using Apply = std::function<std::string(const std::string& value)>;

// The closure writes through the member pointer into Settings() when it runs, not when the table
// is built.
Apply Flag(bool InkingSettings::*member) {
    return [member](const std::string& value) -> std::string {
        bool b = false;
        if (!ParseBool(value, b)) return "wants 1 or 0";
        Settings().*member = b;
        return {};
    };
}

// Values outside low..high are refused, which keeps the narrowing to ASInt32 exact.
Apply Number(ASInt32 InkingSettings::*member, long long low, long long high) {
    return [=](const std::string& value) -> std::string {
        long long n = 0;
        if (!ParseInt(value, low, high, n)) return "wants " + Range(low, high);
        Settings().*member = ASInt32(n);
        return {};
    };
}

std::vector<std::string> SplitWords(const std::string& value) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < value.size()) {
        size_t bar = value.find('|', start);
        if (bar == std::string::npos) bar = value.size();
        // Empty pieces are dropped: "a||b|" gives "a" and "b", and "" gives an empty list.
        if (bar > start) words.push_back(value.substr(start, bar - start));
        start = bar + 1;
    }
    return words;
}

const std::map<std::string, Apply>& RecordSettings() {
    // Built once, on first use. Factoid and WordList accept any value.
    static const std::map<std::string, Apply> table = {
        {"UseHighlightAnnots", Flag(&InkingSettings::useHighlightAnnots)},
        {"DeleteInk", Flag(&InkingSettings::deleteInk)},
        {"UseFixedSizeFont", Flag(&InkingSettings::useFixedSizeFont)},
        {"UseInkPooling", Flag(&InkingSettings::useInkPooling)},
        {"SaveLinesAsPath", Flag(&InkingSettings::saveLinesAsPath)},
        {"FontSize", Number(&InkingSettings::fontSize, 2, 200)},
        {"FontName", Number(&InkingSettings::fontName, 0, 13)},
        {"TextGrouping", Number(&InkingSettings::textGrouping, 0, 3)},
        {"TextCase", Number(&InkingSettings::textCase, 0, 3)},
        {"Factoid", [](const std::string& value) { return Settings().factoid = value, std::string(); }},
        // Words separated by "|"; an empty value empties the list.
        {"WordList", [](const std::string& value) { return Settings().wordList = SplitWords(value), std::string(); }},
    };
    return table;
}

std::string ApplyPenSetting(ASInt32 penId, const std::string& key, const std::string& value) {
    long long n = 0;
    if (key == "Mode") {
        if (!ParseInt(value, 0, 4, n)) return "wants " + Range(0, 4);
        // SetPenMode stores the mode unchecked, so the 0 to 4 check here is the only limit on it.
        SetPenMode(penId, ASInt32(n));
    } else if (key == "Color") {
        if (!ParseInt(value, 0, 0xFFFFFF, n)) return "wants a colour 0xBBGGRR";
        SetPenColor(penId, ASUns32(n));
    } else if (key == "Width") {
        if (!ParseInt(value, kMinPenWidth, kMaxPenWidth, n)) return "wants " + Range(kMinPenWidth, kMaxPenWidth);
        SetPenWidth(penId, ASInt32(n));
    } else if (key == "Transparency") {
        double opacity = 0;
        const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), opacity);
        // Written as a negated range test so that a NaN, for which both comparisons are false, is
        // refused too; from_chars reads the decimal point regardless of locale.
        if (error != std::errc() || stop != value.data() + value.size() || !(opacity >= 0 && opacity <= 1))
            return "wants an opacity from 0 to 1";
        SetPenOpacity(penId, opacity);
    } else {
        return "pens have Mode, Color, Width and Transparency";
    }
    return {};
}

}  // namespace

std::string ApplySettingByName(const std::string& name, const std::string& value) {
    if (const auto found = RecordSettings().find(name); found != RecordSettings().end()) {
        const std::string why = found->second(value);
        return why.empty() ? why : name + " " + why;
    }
    // "Pen2.Color" gives id "2" and key "Color". "Pen.Mode" gives an empty id, which ParseInt
    // refuses, answering "no pen ".
    if (name.rfind("Pen", 0) == 0 && name.find('.') != std::string::npos) {
        const std::string id = name.substr(3, name.find('.') - 3);
        long long penId = -1;
        // The id must parse within 0..1000 and must also belong to a row of the pen table.
        if (!ParseInt(id, 0, 1000, penId) || FindPen(ASInt32(penId)) == nullptr) return "no pen " + id;
        const std::string why = ApplyPenSetting(ASInt32(penId), name.substr(name.find('.') + 1), value);
        return why.empty() ? why : name + " " + why;
    }
    return "unknown setting '" + name + "'";
}

}  // namespace scribova
