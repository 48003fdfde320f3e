/*
 * Connects the modal dialogs plug-ins open to the script that "run" executes. PresentDialog, once
 * installed as the presenter, announces the dialog and keeps calling the script pump, one line per
 * call, until the session ends; a line may answer the dialog or open a nested one that re-enters
 * PresentDialog. Any failure in that loop goes into one shared slot that TakeDialogFailure empties
 * afterwards, so no exception crosses plug-in code. OpenDialog yields the last open session, the
 * one ApplyToDialog acts on and DescribeDialog prints as text or JSON. With an empty pump, an
 * opening dialog fails at once as if the script had ended.
 */
#include "hostapp/cli/dialog_front_end.h"

#include <cstdio>
#include <exception>
#include <sstream>

#include "hostapp/cli/registry.h"
#include "platform/ui/json.h"

namespace cli {
namespace {

// Holds the pump set by SetScriptPump; an empty function means no script is feeding dialogs.
ScriptPump& Pump() {
    static auto* pump = new ScriptPump;  // never destroyed: plug-in code may call in during exit
    return *pump;
}

// Holds a single failure: the first dialog that fails sets it, and every enclosing PresentDialog
// sees it and returns.
std::optional<DialogFailure>& Failure() {
    static auto* failure = new std::optional<DialogFailure>;  // never destroyed, as above
    return *failure;
}

std::string Quoted(const std::string& s) { return ui::JsonString(s); }

std::string Name(const ui::DialogState& s) {
    switch (s.kind) {
        case ui::SessionKind::Colour: return "the colour chooser";
        case ui::SessionKind::FileOpen:
        case ui::SessionKind::FileSave: return "the file chooser \"" + s.caption + "\"";
        case ui::SessionKind::Sheet: return "the property sheet \"" + s.caption + "\"";
        case ui::SessionKind::Dialog: break;
    }
    return "the dialog \"" + s.caption + "\"";
}

// Lists the replies that suit the session kind, for the message given when the script runs out.
const char* Answers(const ui::DialogState& s) {
    switch (s.kind) {
        case ui::SessionKind::Colour: return "'colour RRGGBB' or 'colour cancel'";
        case ui::SessionKind::FileOpen:
        case ui::SessionKind::FileSave: return "'file PATH' or 'file cancel'";
        default: return "'ok', 'cancel' or 'click'";
    }
}

void PrintLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Runs script lines until the dialog closes. Whatever goes wrong is kept for
// "run" to report once the plug-in's command has returned: no exception
// crosses the plug-in.
void PresentDialog(ui::ModalSession& session) {
    const ui::DialogState opened = session.State();
    PrintLine("dialog: " + Name(opened) + " opens");
    if (Failure()) return;  // an outer dialog failed already: close this one too
    while (!session.Ended()) {
        bool ran = false;
        try {
            // A script line that throws has already been prefixed with its own line by the pump,
            // so the failures below are marked as located and the message is passed on unchanged.
            ran = Pump() && Pump()();
        } catch (const UsageError& e) {
            Failure() = DialogFailure{e.what(), true, true};
            return;
        } catch (const std::exception& e) {
            Failure() = DialogFailure{e.what(), true, false};
            return;
        }
        if (!ran) {
            // This failure is not located, so "run" reports it against the line that opened the
            // dialog; it counts as a usage error.
            Failure() = DialogFailure{"the script ended while " + Name(session.State()) + " was open; answer it with " +
                                          Answers(session.State()),
                                      false, true};
            return;
        }
        // A nested dialog's failure stops this loop as well.
        if (Failure()) return;
    }
}

std::string OnOff(bool b) { return b ? "on" : "off"; }

// In a colour list, each item's data is also printed in hex after its text.
std::string ItemList(const ui::ControlState& c) {
    std::string out = "[";
    for (size_t i = 0; i < c.items.size(); ++i) {
        out += (i ? ", " : "") + Quoted(c.items[i].text);
        if (c.kind == ui::ControlKind::ColourList) out += " #" + ui::ColourHex(static_cast<unsigned>(c.items[i].data));
    }
    return out + "]";
}

// Focus is matched by id; a control with id -1 is never marked as focused.
void ControlLine(std::ostringstream& out, const ui::ControlState& c, int focus) {
    out << "  " << c.id << " " << ui::KindName(c.kind);
    switch (c.kind) {
        case ui::ControlKind::CheckBox:
        case ui::ControlKind::RadioButton: out << " " << Quoted(c.text) << " value " << OnOff(c.checked); break;
        case ui::ControlKind::Edit: out << " value " << Quoted(c.text); break;
        case ui::ControlKind::ComboBox:
        case ui::ControlKind::DropList:
        case ui::ControlKind::ColourList:
            out << " value " << Quoted(c.text);
            // A selection below 0 means nothing is selected, so no colour is printed.
            if (c.kind == ui::ControlKind::ColourList && c.selection >= 0)
                out << " #" << ui::ColourHex(static_cast<unsigned>(c.items[static_cast<size_t>(c.selection)].data));
            out << " items " << ItemList(c);
            break;
        case ui::ControlKind::ListView: {
            out << " rows " << ItemList(c) << " selected [";
            bool first = true;
            for (size_t i = 0; i < c.items.size(); ++i)
                if (c.items[i].selected) {
                    // Indices of selected rows count from 0.
                    out << (first ? "" : ", ") << i;
                    first = false;
                }
            out << "]";
            break;
        }
        case ui::ControlKind::TrackBar:
            out << " value " << c.position << " range " << c.rangeMin << "-" << c.rangeMax;
            break;
        default: out << " " << Quoted(c.text); break;
    }
    out << " enabled " << (c.enabled ? "yes" : "no");
    if (!c.visible) out << " hidden";
    if (c.bold) out << " bold";
    if (c.id != -1 && c.id == focus) out << " focus";
    out << "\n";
}

// Colour and file choosers return after their single line; sheets and plain dialogs go on to list
// their controls and buttons.
std::string DialogText(const ui::DialogState& s) {
    std::ostringstream out;
    switch (s.kind) {
        case ui::SessionKind::Colour:
            out << "colour chooser " << Quoted(s.caption) << " colour " << ui::ColourHex(s.colour) << "\n";
            return out.str();
        case ui::SessionKind::FileOpen:
        case ui::SessionKind::FileSave:
            out << (s.kind == ui::SessionKind::FileOpen ? "file open chooser " : "file save chooser ")
                << Quoted(s.caption) << " name " << Quoted(s.fileName) << " type " << Quoted(s.defaultExt)
                << " filters [";
            for (size_t i = 0; i < s.filters.size(); ++i)
                out << (i ? ", " : "") << Quoted(s.filters[i].name + " " + s.filters[i].pattern);
            out << "]\n";
            return out.str();
        case ui::SessionKind::Sheet:
            out << "sheet " << Quoted(s.caption) << " page " << Quoted(s.page) << " of [";
            for (size_t i = 0; i < s.pages.size(); ++i) out << (i ? ", " : "") << Quoted(s.pages[i]);
            out << "] (template " << s.templateId << ")\n";
            break;
        case ui::SessionKind::Dialog:
            out << "dialog " << Quoted(s.caption) << " (template " << s.templateId << ")\n";
            break;
    }
    for (const ui::ControlState& c : s.controls) ControlLine(out, c, s.focus);
    for (const ui::ButtonState& b : s.buttons)
        out << "  " << b.id << " sheet-button " << Quoted(b.text) << " enabled " << (b.enabled ? "yes" : "no") << "\n";
    return out.str();
}

}  // namespace

void InstallDialogPresenter() { ui::SetDialogPresenter(PresentDialog); }

void SetScriptPump(ScriptPump pump) { Pump() = std::move(pump); }

// The slot is moved out and reset, so each failure is reported once and the next dialog starts
// with a clear slot.
std::optional<DialogFailure> TakeDialogFailure() {
    std::optional<DialogFailure> failure = std::move(Failure());
    Failure().reset();
    return failure;
}

ui::ModalSession* OpenDialog() {
    const std::vector<ui::ModalSession*> open = ui::OpenSessions();
    return open.empty() ? nullptr : open.back();
}

std::string DescribeDialog(const ui::ModalSession& session, bool json) {
    const ui::DialogState state = session.State();
    return json ? ui::JsonText(ui::StateJson(state)) + "\n" : DialogText(state);
}

void ApplyToDialog(const ui::UserAction& action) {
    ui::ModalSession* session = OpenDialog();
    if (session == nullptr)
        throw UsageError(std::string(ui::ActionName(action.kind)) + ": no dialog is open");
    const ui::ActionResult result = session->Apply(action);
    // The session's refusal text becomes a usage error named after the action.
    if (!result.done) throw UsageError(std::string(ui::ActionName(action.kind)) + ": " + result.refusal);
}

// Only these actions can run while a dialog is open; RunLine refuses every other action until the
// dialog is closed.
bool AllowedWhileDialogOpen(const std::string& action) {
    for (const char* name : {"click", "check", "set", "choose", "tab", "edit-item", "slide", "ok", "cancel", "colour",
                             "file", "print", "answer"})
        if (action == name) return true;
    return false;
}

}  // namespace cli
