/*
 * Keeps the command and action tables that self-registering files fill, and supplies the helpers
 * commands and script actions share for reading their words: line splitting, number, pair and
 * file-name checks, and "did you mean" hints ranked by edit distance. Registrar objects in other
 * files call the Register functions during static initialization, so both tables are
 * function-local statics that exist on first use, whatever order those files initialize in. Find
 * returns a pointer into a table; no entry is ever erased, so the pointer stays valid.
 */
#include "hostapp/cli/registry.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "hostapp/text/edit_distance.h"

namespace cli {
namespace {

// A function-local static rather than a namespace-scope map, so a Registrar in another file that
// runs first still finds the map constructed.
std::map<std::string, CommandInfo>& CommandMap() {
    static std::map<std::string, CommandInfo> commands;
    return commands;
}

std::map<std::string, ActionInfo>& ActionMap() {
    static std::map<std::string, ActionInfo> actions;
    return actions;
}

}  // namespace

// Registering a name a second time replaces the earlier entry; the last registration wins.
void RegisterCommand(const CommandInfo& info) { CommandMap()[info.name] = info; }
void RegisterAction(const ActionInfo& info) { ActionMap()[info.name] = info; }

const CommandInfo* FindCommand(const std::string& name) {
    auto it = CommandMap().find(name);
    return it == CommandMap().end() ? nullptr : &it->second;
}

const ActionInfo* FindAction(const std::string& name) {
    auto it = ActionMap().find(name);
    return it == ActionMap().end() ? nullptr : &it->second;
}

// Walks the std::map, so the list comes out sorted by name; --help prints commands in that order.
std::vector<CommandInfo> Commands() {
    std::vector<CommandInfo> out;
    for (const auto& [name, info] : CommandMap()) out.push_back(info);
    return out;
}

std::vector<ActionInfo> Actions() {
    std::vector<ActionInfo> out;
    for (const auto& [name, info] : ActionMap()) out.push_back(info);
    return out;
}

namespace {

// Case-insensitive edit distance, for suggestions.
size_t EditDistance(const std::string& a, const std::string& b) {
    // Letters compare equal regardless of case, so "Press" is distance 0 from "press".
    return hostapp::text::EditDistance(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// Example: "opn" against "open" is distance 1 and 1*3 <= 4, so it is kept with score 1; "ress" is
// part of "press", so it scores 0 and ranks first. The part rule needs at least three letters so a
// one-letter typo does not match nearly every name.
std::vector<std::string> ClosestNames(const std::string& wrong, const std::vector<std::string>& known) {
    // Near enough: a third of the longer name may differ, or the wrong name
    // is a part of a known one (a label typed without its prefix).
    std::vector<std::pair<size_t, std::string>> scored;
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string wrongLower = lower(wrong);
    for (const std::string& name : known) {
        const size_t d = EditDistance(wrong, name);
        const bool part = wrongLower.size() >= 3 && lower(name).find(wrongLower) != std::string::npos;
        if (d * 3 <= std::max(wrong.size(), name.size()) || part) scored.emplace_back(part ? 0 : d, name);
    }
    // Pairs sort by score, then by name, so ties come out alphabetically; unique drops only exact
    // repeats, which occur when the known list repeats a name.
    std::sort(scored.begin(), scored.end());
    scored.erase(std::unique(scored.begin(), scored.end()), scored.end());
    std::vector<std::string> out;
    for (size_t i = 0; i < scored.size() && i < 3; ++i) out.push_back(scored[i].second);
    return out;
}

// Example: {"a","b","c"} gives " (did you mean 'a', 'b' or 'c'?)"; a single suggestion gives "
// (did you mean 'a'?)".
std::string DidYouMean(const std::vector<std::string>& suggestions) {
    if (suggestions.empty()) return {};
    std::string out = " (did you mean ";
    for (size_t i = 0; i < suggestions.size(); ++i) {
        if (i) out += i + 1 == suggestions.size() ? " or " : ", ";
        out += "'" + suggestions[i] + "'";
    }
    return out + "?)";
}

// n counts the words after the action name. The message shows only the synopsis, cut at the first
// double blank: "press ID  Presses a button" becomes "press ID". An unregistered name shows empty
// quotes.
void CheckArity(const std::vector<std::string>& words, size_t min, size_t max) {
    const size_t n = words.empty() ? 0 : words.size() - 1;
    if (n >= min && n <= max) return;
    const ActionInfo* action = words.empty() ? nullptr : FindAction(words[0]);
    std::string usage = action != nullptr ? action->usage : "";
    const size_t gap = usage.find("  ");
    if (gap != std::string::npos) usage.resize(gap);
    throw UsageError((words.empty() ? std::string("action") : words[0]) + ": want '" + usage + "'");
}

// Example: say "a \"b\"" x # note gives say, a "b", x. An opening quote starts a word, so ""
// yields an empty word, and ab"c d" yields abc d. Outside quotes a backslash is an ordinary
// character, and inside quotes it escapes only a quote or a backslash.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (c == '#') {
            break;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) throw UsageError("unterminated quote");
    if (inWord) words.push_back(word);
    return words;
}

// strtod also reads hex floats, "inf" and "nan"; the isfinite test refuses the last two, and
// ERANGE refuses overflow and also underflow such as 1e-400.
double ParseNumber(const std::string& text, const char* what) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || errno != 0 || !std::isfinite(v))
        throw UsageError(std::string("bad ") + what + ": '" + text + "'");
    return v;
}

// Base 0: "0x10" reads as 16 and "010" as 8. The bounds keep the value within int where long is
// wider.
int ParseInt(const std::string& text, const char* what) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || end == nullptr || *end != '\0' || errno != 0 || v < -2147483647L - 1 || v > 2147483647L)
        throw UsageError(std::string("bad ") + what + ": '" + text + "'");
    return static_cast<int>(v);
}

// Splits at the first comma only, so "1,2,3" fails because "2,3" is not a number.
void ParsePair(const std::string& text, double& x, double& y, const char* what) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) throw UsageError(std::string("bad ") + what + ": '" + text + "' (want x,y)");
    x = ParseNumber(text.substr(0, comma), what);
    y = ParseNumber(text.substr(comma + 1), what);
}

// Example: a tab becomes \x09. Bytes 0x80 and above pass unchanged, so UTF-8 names print as they
// are.
std::string Printable(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// A std::string can hold a NUL byte, but anything reading c_str() stops there and would see a
// shorter name.
void CheckFileName(const std::string& name, const char* what) {
    if (name.empty()) throw UsageError(std::string(what) + ": the file name is empty");
    if (name.find('\0') != std::string::npos)
        throw UsageError(std::string(what) + ": the file name '" + Printable(name) + "' holds a NUL byte");
}

// Splits at the first '=', so the value may hold more: "note=a=b" gives note and a=b. "=x" gives
// an empty key, which callers such as --table-version refuse themselves.
bool SplitKeyValue(const std::string& word, std::string& key, std::string& value) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) return false;
    key = word.substr(0, eq);
    value = word.substr(eq + 1);
    return true;
}

}  // namespace cli
