/*
 * Connects modal sessions to front ends over JSON. StateJson turns a session's DialogState into
 * JSON, and ActionFromJson turns a front end's JSON action back into a UserAction. RunModalSession
 * takes a copy of the presenter installed with SetDialogPresenter, lists the session as open while
 * the presenter runs it, and afterwards abandons the session if it has not ended. The open list
 * runs from outermost to innermost, which is what SessionDepth reports. Colour values move between
 * COLORREF form and "rrggbb" text through ColourHex and ParseColourHex.
 */
#include "platform/ui/session.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/ui/json.h"
#include "platform/win/msgbox.h"

namespace ui {
namespace {

// ---- JSON out ---------------------------------------------------------------

Json ControlJson(const ControlState& c) {
    // Every kind gets these common fields, with rect written as the array [x, y, width, height].
    // The kind-specific fields are added below only where they apply.
    Json out = {{"id", c.id},
                {"kind", KindName(c.kind)},
                {"text", c.text},
                {"rect", {c.rect.x, c.rect.y, c.rect.width, c.rect.height}},
                {"enabled", c.enabled},
                {"visible", c.visible},
                {"bold", c.bold}};
    switch (c.kind) {
        case ControlKind::CheckBox: out["checked"] = c.checked; break;
        case ControlKind::RadioButton:
            out["checked"] = c.checked;
            out["group"] = c.group;
            break;
        case ControlKind::Edit: out["multiline"] = c.multiline; break;
        case ControlKind::TrackBar:
            out["min"] = c.rangeMin;
            out["max"] = c.rangeMax;
            out["position"] = c.position;
            break;
        default: break;
    }
    if (IsCombo(c.kind) || c.kind == ControlKind::ListView) {
        Json items = Json::array();
        for (const ItemState& item : c.items) {
            Json entry = {{"text", item.text}, {"data", item.data}, {"selected", item.selected}};
            // The swatch turns COLORREF item data into web order: data 0x0000FF gives "#ff0000".
            if (c.kind == ControlKind::ColourList) entry["swatch"] = "#" + ColourHex(static_cast<unsigned>(item.data));
            items.push_back(std::move(entry));
        }
        out["items"] = std::move(items);
        out["selection"] = c.selection;
    }
    if (c.kind == ControlKind::ListView) {
        out["columns"] = c.columns;
        out["editLabels"] = c.editLabels;
    }
    return out;
}

// ---- JSON in: one flat object of strings, numbers, booleans and string or
// number arrays, which is all an action is --------------------------------------

// A number as text, the form an action's text fields take when a number is
// sent for them.
std::string NumberText(const Json& v) { return v.is_number() ? v.dump() : v.get<std::string>(); }

// The one table for action names, used by ActionName for output and by ActionFromJson for input.
constexpr std::pair<ActionKind, const char*> kActionNames[] = {
    {ActionKind::Click, "click"},   {ActionKind::Check, "check"},         {ActionKind::Set, "set"},
    {ActionKind::Choose, "choose"}, {ActionKind::Tab, "tab"},             {ActionKind::EditItem, "edit-item"},
    {ActionKind::Slide, "slide"},   {ActionKind::Ok, "ok"},               {ActionKind::Cancel, "cancel"},
    {ActionKind::Colour, "colour"}, {ActionKind::File, "file"},
};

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
    // Registers the session on construction and removes it on destruction, so the list stays
    // correct even if the presenter throws.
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

// COLORREF holds red in the low byte, so 0x00336699 gives "996633". Each masked byte prints as
// exactly two digits, so six characters plus the terminator fit in the buffer.
std::string ColourHex(unsigned colorref) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02x%02x%02x", colorref & 0xFF, (colorref >> 8) & 0xFF,
                  (colorref >> 16) & 0xFF);
    return buffer;
}

// Accepts an optional '#' and then exactly six hex digits in either case. Red and blue swap
// places: "#112233" gives 0x00332211. The check above makes stoul unable to fail.
bool ParseColourHex(const std::string& text, unsigned& colorref) {
    std::string hex = text;
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    const unsigned rgb = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    colorref = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

// Sheet pages, colour and file details appear only for their own session kinds. A focus of 0 is
// written as null.
Json StateJson(const DialogState& s) {
    Json out = {{"kind", SessionKindName(s.kind)},
                {"template", s.templateId},
                {"caption", s.caption},
                {"font", {{"name", s.fontName}, {"size", s.fontSize}}},
                {"size", {{"width", s.width}, {"height", s.height}}},
                {"depth", s.depth}};
    if (s.kind == SessionKind::Sheet) {
        out["pages"] = s.pages;
        out["page"] = s.page;
    }
    out["focus"] = s.focus != 0 ? Json(s.focus) : Json(nullptr);
    Json controls = Json::array();
    for (const ControlState& c : s.controls) controls.push_back(ControlJson(c));
    out["controls"] = std::move(controls);
    Json buttons = Json::array();
    for (const auto& b : s.buttons) buttons.push_back({{"id", b.id}, {"text", b.text}, {"enabled", b.enabled}});
    out["buttons"] = std::move(buttons);
    if (s.kind == SessionKind::Colour) out["colour"] = ColourHex(s.colour);
    if (s.kind == SessionKind::FileOpen || s.kind == SessionKind::FileSave) {
        Json filters = Json::array();
        for (const auto& f : s.filters) filters.push_back({{"name", f.name}, {"pattern", f.pattern}});
        out["file"] = {{"name", s.fileName},
                       {"defaultExt", s.defaultExt},
                       {"filters", std::move(filters)},
                       {"overwritePrompt", s.overwritePrompt}};
    }
    return out;
}

// Parsing with exceptions off turns bad text into a discarded value instead of throwing. Members
// other than the ones an action kind reads are ignored.
std::optional<UserAction> ActionFromJson(const std::string& json, std::string& error) {
    const Json members = Json::parse(json, nullptr, false);
    if (members.is_discarded()) {
        error = "not JSON";
        return std::nullopt;
    }
    if (!members.is_object()) {
        error = "want a JSON object";
        return std::nullopt;
    }
    auto find = [&](const char* key) -> const Json* {
        const auto it = members.find(key);
        return it == members.end() ? nullptr : &*it;
    };
    const Json* name = find("action");
    if (name == nullptr || !name->is_string()) {
        error = "want \"action\"";
        return std::nullopt;
    }
    UserAction action;
    bool known = false;
    for (const auto& [k, n] : kActionNames)
        if (name->get<std::string>() == n) action.kind = k, known = true;
    if (!known) {
        error = "unknown action '" + name->get<std::string>() + "'";
        return std::nullopt;
    }
    // Returns false without an error when the key is absent, and sets an error when the key is
    // present but is not an integer in 32-bit range, so 3.0 or 1e10 are refused.
    auto integer = [&](const char* key, int& out) {
        const Json* v = find(key);
        if (v == nullptr) return false;
        if (!v->is_number_integer() || *v < INT32_MIN || *v > INT32_MAX) {
            error = std::string("\"") + key + "\" wants a whole number";
            return false;
        }
        out = v->get<int>();
        return true;
    };
    // A string is taken as is and a number as its JSON text, so 5 gives "5". A value of any other
    // type counts as absent.
    auto text = [&](const char* key, std::string& out) {
        const Json* v = find(key);
        if (v == nullptr || !(v->is_string() || v->is_number())) return false;
        out = NumberText(*v);
        return true;
    };
    // Only the first failure writes error, so a more precise message already set by integer
    // survives.
    auto require = [&](bool ok, const char* what) {
        if (!ok && error.empty()) error = std::string(ActionName(action.kind)) + " wants " + what;
        return ok;
    };
    // The check for an empty error inside the Click case depends on error starting empty here.
    error.clear();
    bool ok = true;
    switch (action.kind) {
        case ActionKind::Click:
            // An id is preferred. The text is used only when id is absent, not when it was present
            // but bad, so {"id":"x"} fails with the id message.
            ok = integer("id", action.id) || (error.empty() && require(text("text", action.text), "\"id\" or \"text\""));
            break;
        case ActionKind::Check: {
            const Json* on = find("on");
            ok = require(integer("id", action.id), "\"id\"") &&
                 require(on != nullptr && on->is_boolean(), "\"on\": true or false");
            if (ok) action.on = on->get<bool>();
            break;
        }
        case ActionKind::Set: ok = require(integer("id", action.id), "\"id\"") && require(text("text", action.text), "\"text\""); break;
        case ActionKind::Choose: {
            ok = require(integer("id", action.id), "\"id\"");
            if (!ok) break;
            // A value of "items" that is not an array falls back to "item". An empty array is
            // accepted and yields no items.
            if (const Json* items = find("items"); items != nullptr && items->is_array()) {
                for (const Json& item : *items) {
                    if (!item.is_string() && !item.is_number()) {
                        error = "bad value for 'items'";
                        return std::nullopt;
                    }
                    action.items.push_back(NumberText(item));
                }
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

// Returns the previous presenter so the caller can put it back.
DialogPresenter SetDialogPresenter(DialogPresenter presenter) {
    std::lock_guard lock(PresenterMutex());
    DialogPresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

// Returns a copy, so callers can iterate while sessions open or close.
std::vector<ModalSession*> OpenSessions() { return Sessions(); }

int SessionDepth(const ModalSession* session) {
    const auto& sessions = Sessions();
    const auto it = std::find(sessions.begin(), sessions.end(), session);
    return it == sessions.end() ? 0 : static_cast<int>(it - sessions.begin()) + 1;
}

// The presenter is copied under the lock and then called without holding it, so a presenter can
// call SetDialogPresenter or run nested sessions without blocking on the mutex.
void RunModalSession(ModalSession& session) {
    DialogPresenter presenter;
    {
        std::lock_guard lock(PresenterMutex());
        presenter = Presenter();
    }
    win::ModalScope modal;
    // The session is listed before the presenter runs, so its State reports the right depth.
    OpenSessionScope open(session);
    if (presenter) presenter(session);
    else std::fprintf(stderr, "dialog: %s (nobody to answer it: cancelled)\n", session.State().caption.c_str());
    // This also covers the case with no presenter: the session is abandoned, so the caller finds
    // it ended.
    if (!session.Ended()) session.Abandon();
}

}  // namespace ui
