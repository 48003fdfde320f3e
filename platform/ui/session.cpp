#include "platform/ui/session.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "platform/ui/json.h"
#include "platform/win/msgbox.h"

namespace ui {
namespace {

// ---- JSON out ---------------------------------------------------------------

const char* Bool(bool b) { return b ? "true" : "false"; }

void ControlJson(std::ostringstream& out, const ControlState& c) {
    out << "{\"id\":" << c.id << ",\"kind\":" << JsonString(KindName(c.kind)) << ",\"text\":" << JsonString(c.text)
        << ",\"rect\":[" << c.rect.x << "," << c.rect.y << "," << c.rect.width << "," << c.rect.height << "]"
        << ",\"enabled\":" << Bool(c.enabled) << ",\"visible\":" << Bool(c.visible) << ",\"bold\":" << Bool(c.bold);
    switch (c.kind) {
        case ControlKind::CheckBox: out << ",\"checked\":" << Bool(c.checked); break;
        case ControlKind::RadioButton: out << ",\"checked\":" << Bool(c.checked) << ",\"group\":" << Bool(c.group); break;
        case ControlKind::Edit: out << ",\"multiline\":" << Bool(c.multiline); break;
        case ControlKind::TrackBar:
            out << ",\"min\":" << c.rangeMin << ",\"max\":" << c.rangeMax << ",\"position\":" << c.position;
            break;
        default: break;
    }
    if (IsCombo(c.kind) || c.kind == ControlKind::ListView) {
        out << ",\"items\":[";
        for (size_t i = 0; i < c.items.size(); ++i) {
            const ItemState& item = c.items[i];
            out << (i ? "," : "") << "{\"text\":" << JsonString(item.text) << ",\"data\":" << item.data
                << ",\"selected\":" << Bool(item.selected);
            if (c.kind == ControlKind::ColourList)
                out << ",\"swatch\":" << JsonString("#" + ColourHex(static_cast<unsigned>(item.data)));
            out << "}";
        }
        out << "],\"selection\":" << c.selection;
    }
    if (c.kind == ControlKind::ListView) {
        out << ",\"columns\":[";
        for (size_t i = 0; i < c.columns.size(); ++i) out << (i ? "," : "") << JsonString(c.columns[i]);
        out << "],\"editLabels\":" << Bool(c.editLabels);
    }
    out << "}";
}

// ---- JSON in: one flat object of strings, numbers, booleans and string or
// number arrays, which is all an action is --------------------------------------

struct JsonValue {
    enum class Type { String, Number, Bool, Array } type = Type::String;
    std::string text;  // strings; numbers as written
    bool flag = false;
    std::vector<std::string> array;
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : s_(text) {}

    bool Object(std::vector<std::pair<std::string, JsonValue>>& members, std::string& error) {
        if (!Expect('{')) return Fail(error, "want a JSON object");
        Skip();
        if (Peek() == '}') return ++i_, End(error);
        while (true) {
            std::string key;
            JsonValue value;
            if (!String(key)) return Fail(error, "want a member name");
            if (!Expect(':')) return Fail(error, "want ':'");
            if (!Value(value)) return Fail(error, "bad value for '" + key + "'");
            members.emplace_back(std::move(key), std::move(value));
            Skip();
            if (Peek() == ',') {
                ++i_;
                continue;
            }
            if (Peek() == '}') return ++i_, End(error);
            return Fail(error, "want ',' or '}'");
        }
    }

private:
    char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    void Skip() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    bool Expect(char c) {
        Skip();
        if (Peek() != c) return false;
        ++i_;
        return true;
    }
    static bool Fail(std::string& error, const std::string& why) {
        error = why;
        return false;
    }
    bool End(std::string& error) {
        Skip();
        return i_ == s_.size() || Fail(error, "text after the object");
    }
    static void AppendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    bool Hex4(unsigned& code) {
        if (i_ + 4 > s_.size()) return false;
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            code <<= 4;
            if (c >= '0' && c <= '9') code |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        return true;
    }
    bool String(std::string& out) {
        if (!Expect('"')) return false;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return false;
            const char e = s_[i_++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    unsigned code = 0;
                    if (!Hex4(code)) return false;
                    if (code >= 0xD800 && code < 0xDC00 && s_.compare(i_, 2, "\\u") == 0) {
                        i_ += 2;
                        unsigned low = 0;
                        if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    bool Number(std::string& out) {
        Skip();
        const size_t start = i_;
        if (Peek() == '-') ++i_;
        while (i_ < s_.size() && ((s_[i_] >= '0' && s_[i_] <= '9') || s_[i_] == '.' || s_[i_] == 'e' ||
                                  s_[i_] == 'E' || s_[i_] == '+' || s_[i_] == '-'))
            ++i_;
        out = s_.substr(start, i_ - start);
        return !out.empty() && out != "-";
    }
    bool Value(JsonValue& value) {
        Skip();
        const char c = Peek();
        if (c == '"') {
            value.type = JsonValue::Type::String;
            return String(value.text);
        }
        if (s_.compare(i_, 4, "true") == 0 || s_.compare(i_, 5, "false") == 0) {
            value.type = JsonValue::Type::Bool;
            value.flag = s_[i_] == 't';
            i_ += value.flag ? 4 : 5;
            return true;
        }
        if (c == '[') {
            ++i_;
            value.type = JsonValue::Type::Array;
            Skip();
            if (Peek() == ']') return ++i_, true;
            while (true) {
                std::string element;
                Skip();
                if (Peek() == '"' ? !String(element) : !Number(element)) return false;
                value.array.push_back(std::move(element));
                Skip();
                if (Peek() == ',') {
                    ++i_;
                    continue;
                }
                return Peek() == ']' ? (++i_, true) : false;
            }
        }
        value.type = JsonValue::Type::Number;
        return Number(value.text);
    }

    const std::string& s_;
    size_t i_ = 0;
};

constexpr std::pair<ActionKind, const char*> kActionNames[] = {
    {ActionKind::Click, "click"},   {ActionKind::Check, "check"},         {ActionKind::Set, "set"},
    {ActionKind::Choose, "choose"}, {ActionKind::Tab, "tab"},             {ActionKind::EditItem, "edit-item"},
    {ActionKind::Slide, "slide"},   {ActionKind::Ok, "ok"},               {ActionKind::Cancel, "cancel"},
    {ActionKind::Colour, "colour"}, {ActionKind::File, "file"},
};

bool ToInt(const std::string& text, int& value) {
    try {
        size_t used = 0;
        const long long v = std::stoll(text, &used);
        if (used != text.size() || v < INT32_MIN || v > INT32_MAX) return false;
        value = static_cast<int>(v);
        return true;
    } catch (...) {
        return false;
    }
}

// ---- Presenter and open sessions ---------------------------------------------

std::mutex& PresenterMutex() {
    static auto* m = new std::mutex;  // never destroyed: plug-in code may call in during exit
    return *m;
}
DialogPresenter& Presenter() {
    static auto* presenter = new DialogPresenter;  // never destroyed, as above
    return *presenter;
}
std::vector<ModalSession*>& Sessions() {
    static auto* sessions = new std::vector<ModalSession*>;  // UI thread only; never destroyed, as above
    return *sessions;
}

// Keeps a session listed as open for its lifetime.
class OpenSessionScope {
public:
    explicit OpenSessionScope(ModalSession& session) : session_(&session) { Sessions().push_back(session_); }
    ~OpenSessionScope() {
        auto& sessions = Sessions();
        sessions.erase(std::remove(sessions.begin(), sessions.end(), session_), sessions.end());
    }
    OpenSessionScope(const OpenSessionScope&) = delete;
    OpenSessionScope& operator=(const OpenSessionScope&) = delete;

private:
    ModalSession* session_;
};

}  // namespace

const char* SessionKindName(SessionKind kind) {
    switch (kind) {
        case SessionKind::Dialog: return "dialog";
        case SessionKind::Sheet: return "sheet";
        case SessionKind::Colour: return "colour";
        case SessionKind::FileOpen: return "file-open";
        case SessionKind::FileSave: return "file-save";
    }
    return "dialog";
}

const char* ActionName(ActionKind kind) {
    for (const auto& [k, name] : kActionNames)
        if (k == kind) return name;
    return "?";
}

std::string ColourHex(unsigned colorref) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02x%02x%02x", colorref & 0xFF, (colorref >> 8) & 0xFF,
                  (colorref >> 16) & 0xFF);
    return buffer;
}

bool ParseColourHex(const std::string& text, unsigned& colorref) {
    std::string hex = text;
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    const unsigned rgb = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    colorref = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

std::string StateJson(const DialogState& s) {
    std::ostringstream out;
    out << "{\"kind\":" << JsonString(SessionKindName(s.kind)) << ",\"template\":" << s.templateId
        << ",\"caption\":" << JsonString(s.caption) << ",\"font\":{\"name\":" << JsonString(s.fontName)
        << ",\"size\":" << s.fontSize << "},\"size\":{\"width\":" << s.width << ",\"height\":" << s.height
        << "},\"depth\":" << s.depth;
    if (s.kind == SessionKind::Sheet) {
        out << ",\"pages\":[";
        for (size_t i = 0; i < s.pages.size(); ++i) out << (i ? "," : "") << JsonString(s.pages[i]);
        out << "],\"page\":" << JsonString(s.page);
    }
    out << ",\"focus\":";
    if (s.focus != 0) out << s.focus;
    else out << "null";
    out << ",\"controls\":[";
    for (size_t i = 0; i < s.controls.size(); ++i) {
        if (i) out << ",";
        ControlJson(out, s.controls[i]);
    }
    out << "],\"buttons\":[";
    for (size_t i = 0; i < s.buttons.size(); ++i)
        out << (i ? "," : "") << "{\"id\":" << s.buttons[i].id << ",\"text\":" << JsonString(s.buttons[i].text)
            << ",\"enabled\":" << Bool(s.buttons[i].enabled) << "}";
    out << "]";
    if (s.kind == SessionKind::Colour) out << ",\"colour\":" << JsonString(ColourHex(s.colour));
    if (s.kind == SessionKind::FileOpen || s.kind == SessionKind::FileSave) {
        out << ",\"file\":{\"name\":" << JsonString(s.fileName) << ",\"defaultExt\":" << JsonString(s.defaultExt)
            << ",\"filters\":[";
        for (size_t i = 0; i < s.filters.size(); ++i)
            out << (i ? "," : "") << "{\"name\":" << JsonString(s.filters[i].name)
                << ",\"pattern\":" << JsonString(s.filters[i].pattern) << "}";
        out << "],\"overwritePrompt\":" << Bool(s.overwritePrompt) << "}";
    }
    out << "}";
    return out.str();
}

std::optional<UserAction> ActionFromJson(const std::string& json, std::string& error) {
    std::vector<std::pair<std::string, JsonValue>> members;
    if (!JsonReader(json).Object(members, error)) return std::nullopt;
    auto find = [&](const char* key) -> const JsonValue* {
        for (const auto& [k, v] : members)
            if (k == key) return &v;
        return nullptr;
    };
    const JsonValue* name = find("action");
    if (name == nullptr || name->type != JsonValue::Type::String) {
        error = "want \"action\"";
        return std::nullopt;
    }
    UserAction action;
    bool known = false;
    for (const auto& [k, n] : kActionNames)
        if (name->text == n) action.kind = k, known = true;
    if (!known) {
        error = "unknown action '" + name->text + "'";
        return std::nullopt;
    }
    auto integer = [&](const char* key, int& out) {
        const JsonValue* v = find(key);
        if (v == nullptr) return false;
        if (v->type != JsonValue::Type::Number || !ToInt(v->text, out)) {
            error = std::string("\"") + key + "\" wants a whole number";
            return false;
        }
        return true;
    };
    auto text = [&](const char* key, std::string& out) {
        const JsonValue* v = find(key);
        if (v == nullptr || v->type == JsonValue::Type::Array || v->type == JsonValue::Type::Bool) return false;
        out = v->text;
        return true;
    };
    auto require = [&](bool ok, const char* what) {
        if (!ok && error.empty()) error = std::string(ActionName(action.kind)) + " wants " + what;
        return ok;
    };
    error.clear();
    bool ok = true;
    switch (action.kind) {
        case ActionKind::Click:
            ok = integer("id", action.id) || (error.empty() && require(text("text", action.text), "\"id\" or \"text\""));
            break;
        case ActionKind::Check: {
            const JsonValue* on = find("on");
            ok = require(integer("id", action.id), "\"id\"") &&
                 require(on != nullptr && on->type == JsonValue::Type::Bool, "\"on\": true or false");
            if (ok) action.on = on->flag;
            break;
        }
        case ActionKind::Set: ok = require(integer("id", action.id), "\"id\"") && require(text("text", action.text), "\"text\""); break;
        case ActionKind::Choose: {
            ok = require(integer("id", action.id), "\"id\"");
            if (!ok) break;
            if (const JsonValue* items = find("items"); items != nullptr && items->type == JsonValue::Type::Array) {
                action.items = items->array;
            } else {
                std::string item;
                ok = require(text("item", item), "\"item\" or \"items\"");
                action.items = {item};
            }
            break;
        }
        case ActionKind::Tab: ok = require(text("page", action.text), "\"page\""); break;
        case ActionKind::EditItem:
            ok = require(integer("id", action.id), "\"id\"") && require(integer("row", action.row), "\"row\"") &&
                 require(text("text", action.text), "\"text\"");
            break;
        case ActionKind::Slide:
            ok = require(integer("id", action.id), "\"id\"") && require(integer("value", action.value), "\"value\"");
            break;
        case ActionKind::Colour: {
            std::string hex;
            ok = require(text("rgb", hex), "\"rgb\"") && require(ParseColourHex(hex, action.colour), "\"rgb\": \"rrggbb\"");
            break;
        }
        case ActionKind::File: ok = require(text("path", action.text), "\"path\""); break;
        case ActionKind::Ok:
        case ActionKind::Cancel: break;
    }
    if (!ok) return std::nullopt;
    return action;
}

DialogPresenter SetDialogPresenter(DialogPresenter presenter) {
    std::lock_guard lock(PresenterMutex());
    DialogPresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

std::vector<ModalSession*> OpenSessions() { return Sessions(); }

int SessionDepth(const ModalSession* session) {
    const auto& sessions = Sessions();
    const auto it = std::find(sessions.begin(), sessions.end(), session);
    return it == sessions.end() ? 0 : static_cast<int>(it - sessions.begin()) + 1;
}

void RunModalSession(ModalSession& session) {
    DialogPresenter presenter;
    {
        std::lock_guard lock(PresenterMutex());
        presenter = Presenter();
    }
    win::ModalScope modal;
    OpenSessionScope open(session);
    if (presenter) presenter(session);
    else std::fprintf(stderr, "dialog: %s (nobody to answer it: cancelled)\n", session.State().caption.c_str());
    if (!session.Ended()) session.Abandon();
}

}  // namespace ui
