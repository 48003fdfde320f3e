/*
 * Parses the text form of a dialog template into a DialogTemplate and maps control kinds to names.
 * ParseDialogTemplate reads the text line by line: SplitLine breaks each line into words, the
 * first line that is not blank or a comment must be the DIALOG header, and later lines are FONT,
 * END or controls. ParseControl handles control lines by looking up the kind and style words in
 * kKinds and kStyles. LoadDialogTemplate finds the RT_DIALOG resource, parses its bytes as that
 * text and reports any failure on standard error. kKinds serves both ways: its words for parsing
 * and its names for KindName.
 */
#include "platform/ui/dialog_template.h"

#include <charconv>
#include <cstdio>

#include "platform/win/resources.h"

namespace ui {
namespace {

// One row of kKinds: the word a template uses, the kind it parses to, and the name KindName gives
// back.
struct KindWord {
    const char* word;
    ControlKind kind;
    const char* name;
};

// Searched linearly both ways: ParseControl keeps the last row whose word matches and KindName
// returns the first row of a kind, so a kind missing here would read back as "?".
constexpr KindWord kKinds[] = {
    {"LTEXT", ControlKind::Text, "text"},
    {"CTEXT", ControlKind::CentredText, "centred-text"},
    {"ICON", ControlKind::Icon, "icon"},
    {"GROUPBOX", ControlKind::GroupBox, "group-box"},
    {"PUSH", ControlKind::PushButton, "button"},
    {"DEFPUSH", ControlKind::DefaultButton, "default-button"},
    {"CHECK", ControlKind::CheckBox, "check-box"},
    {"RADIO", ControlKind::RadioButton, "radio-button"},
    {"EDIT", ControlKind::Edit, "edit"},
    {"COMBO", ControlKind::ComboBox, "combo-box"},
    {"DROPLIST", ControlKind::DropList, "drop-list"},
    {"COLOURLIST", ControlKind::ColourList, "colour-list"},
    {"LISTVIEW", ControlKind::ListView, "list-view"},
    {"TRACKBAR", ControlKind::TrackBar, "track-bar"},
};

struct StyleWord {
    const char* word;
    unsigned style;
};

// Style words are OR-ed into the control's style bits, so naming a style twice has the same effect
// as naming it once.
constexpr StyleWord kStyles[] = {
    {"GROUP", kStyleGroup},         {"DISABLED", kStyleDisabled},     {"HIDDEN", kStyleHidden},
    {"MULTILINE", kStyleMultiline}, {"SORT", kStyleSort},             {"EDITLABELS", kStyleEditLabels},
    {"BOLD", kStyleBold},           {"NOTABSTOP", kStyleNoTabStop},
};

// Splits one line into words; a double-quoted word keeps its blanks.
bool SplitLine(std::string_view line, std::vector<std::string>& words, std::string& error) {
    // The caller reuses one vector for every line, so words left from the previous line must go.
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        // A carriage return counts as a blank because the caller splits on '\n' only, which strips
        // the CR from CRLF line ends.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string word;
        // In a quoted word a backslash takes the next character literally, so "a \"b\"" gives the
        // word a "b". An empty pair of quotes still yields an empty word, which keeps later fields
        // in place.
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '\\' && i < line.size()) c = line[i++];
                else if (c == '"') {
                    closed = true;
                    break;
                }
                word += c;
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

// The word must be entirely a decimal int: "12px", an empty word, a leading '+' or a value past
// int's range all return false, while a leading '-' is accepted.
bool ToInt(const std::string& word, int& value) {
    const char* end = word.data() + word.size();
    auto [p, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && p == end;
}

// Reads four ints starting at words[first]. Negative x and y are allowed, but a negative width or
// height is rejected. On failure rect may already be partly written.
bool ParseRect(const std::vector<std::string>& words, size_t first, DialogRect& rect) {
    return words.size() >= first + 4 && ToInt(words[first], rect.x) && ToInt(words[first + 1], rect.y) &&
           ToInt(words[first + 2], rect.width) && ToInt(words[first + 3], rect.height) && rect.width >= 0 &&
           rect.height >= 0;
}

// The caller ensures words is non-empty. Layout: [0] kind, [1] id, [2] text, [3..6] rect, [7..]
// styles. For example, RADIO 1046 "Current page only" 17 60 200 10 GROUP gives id 1046, rect
// (17,60,200,10) and kStyleGroup.
bool ParseControl(const std::vector<std::string>& words, ControlTemplate& control, std::string& error) {
    const KindWord* kind = nullptr;
    for (const KindWord& k : kKinds)
        if (words[0] == k.word) kind = &k;
    if (kind == nullptr) {
        error = "unknown control kind '" + words[0] + "'";
        return false;
    }
    control.kind = kind->kind;
    // The check that there are at least seven words keeps words[1] and words[2] in range; the kind
    // has already been set, even if this step then fails.
    if (words.size() < 7 || !ToInt(words[1], control.id) || !ParseRect(words, 3, control.rect)) {
        error = "want: kind id \"text\" x y width height [styles]";
        return false;
    }
    control.text = words[2];
    for (size_t i = 7; i < words.size(); ++i) {
        const StyleWord* style = nullptr;
        for (const StyleWord& s : kStyles)
            if (words[i] == s.word) style = &s;
        if (style == nullptr) {
            error = "unknown style '" + words[i] + "'";
            return false;
        }
        // style starts at 0 in a fresh ControlTemplate, so only the listed words are set.
        control.style |= style->style;
    }
    return true;
}

}  // namespace

const char* KindName(ControlKind kind) {
    for (const KindWord& k : kKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

bool IsTypedInto(ControlKind kind) { return kind == ControlKind::Edit || kind == ControlKind::ComboBox; }

bool IsCombo(ControlKind kind) {
    return kind == ControlKind::ComboBox || kind == ControlKind::DropList || kind == ControlKind::ColourList;
}

bool IsButtonLike(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::DefaultButton || kind == ControlKind::CheckBox ||
           kind == ControlKind::RadioButton;
}

// begun and ended track the three phases: before DIALOG, between DIALOG and END, and after END.
// lineNumber counts every line, blank and comment lines included, starting at 1, so that errors
// point at the real line.
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, std::string& error) {
    DialogTemplate dialog;
    bool begun = false;
    bool ended = false;
    int lineNumber = 0;
    std::vector<std::string> words;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        // A last line without '\n' is still read, and a final '\n' leaves nothing behind, so it
        // does not add an extra line.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++lineNumber;
        std::string why;
        if (!SplitLine(line, words, why)) return fail(why);
        // Blank and comment lines are skipped before the END check, so comments may follow END. A
        // quoted first word such as "//x" also counts as a comment because its quotes are already
        // removed.
        if (words.empty() || words[0].rfind("//", 0) == 0) continue;
        if (ended) return fail("text after END");
        if (!begun) {
            // The header must be the first real line and have exactly five words, so a FONT line
            // before DIALOG fails here.
            if (words.size() != 5 || words[0] != "DIALOG" || !ToInt(words[1], dialog.id) ||
                !ToInt(words[2], dialog.width) || !ToInt(words[3], dialog.height))
                return fail("want: DIALOG id width height \"caption\"");
            dialog.caption = words[4];
            begun = true;
        } else if (words[0] == "FONT") {
            if (words.size() != 3 || !ToInt(words[1], dialog.fontSize)) return fail("want: FONT size \"name\"");
            dialog.fontName = words[2];
        } else if (words[0] == "END") {
            ended = true;
        } else {
            ControlTemplate control;
            if (!ParseControl(words, control, why)) return fail(why);
            dialog.controls.push_back(std::move(control));
        }
    }
    // These two errors carry no line number because they concern the whole text, not one line.
    if (!begun || !ended) {
        error = begun ? "no END line" : "no DIALOG line";
        return std::nullopt;
    }
    return dialog;
}

// The resource's bytes are read as text of exactly entry->size bytes, with no terminator needed. A
// negative id wraps to a large unsigned value in the cast.
std::optional<DialogTemplate> LoadDialogTemplate(win::HMODULE module, int id) {
    const win::ResourceEntry* entry = win::FindResource(module, static_cast<std::uint32_t>(id), win::RT_DIALOG);
    if (entry == nullptr) {
        std::fprintf(stderr, "dialog framework: no dialog template %d\n", id);
        return std::nullopt;
    }
    std::string error;
    std::optional<DialogTemplate> dialog =
        ParseDialogTemplate(std::string_view(reinterpret_cast<const char*>(entry->data), entry->size), error);
    if (!dialog) std::fprintf(stderr, "dialog framework: dialog template %d: %s\n", id, error.c_str());
    return dialog;
}

}  // namespace ui
