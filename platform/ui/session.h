// What a front end sees of the dialog framework: while a dialog, a property
// sheet, the colour chooser or a file chooser is up, the framework holds a
// modal session. The front end's presenter reads the session's state (one
// description for every front end), sends it user actions (one set for every
// front end) and returns when the session has ended. The framework draws
// nothing.
//
// STATE DESCRIPTION (DialogState, as JSON by StateJson):
//
//   {"kind": "dialog" | "sheet" | "colour" | "file-open" | "file-save",
//    "template": 1050,                 dialog or active page resource; 0 else
//    "caption": "Flatten Page Content",
//    "font": {"name": "MS Shell Dlg", "size": 8},
//    "size": {"width": 270, "height": 123},      dialog units
//    "depth": 1,                       1 for the outermost open session
//    "pages": ["Pens", "Highlighters", "Ink To Text"],   sheets only
//    "page": "Pens",                   sheets only: the page shown
//    "focus": 1046,                    id of the control with the focus, or
//                                      null
//    "controls": [ {
//        "id": 1046,                   -1 for unaddressed labels and frames
//        "kind": "radio-button",       text | centred-text | icon | group-box
//                                      | button | default-button | check-box
//                                      | radio-button | edit | combo-box |
//                                      drop-list | colour-list | list-view |
//                                      track-bar
//        "text": "Current page only",  label, or what an edit or editable
//                                      combo holds (multi-line: "\r\n"
//                                      between lines); icons: the icon's
//                                      resource number
//        "rect": [x, y, width, height],   dialog units
//        "enabled": true, "visible": true, "bold": false,
//        "group": true,                radio buttons: starts a group
//        "multiline": false,           edits
//        "checked": true,              check boxes and radio buttons
//        "items": [{"text": "Red", "data": 255, "selected": false,
//                   "swatch": "#ff0000"}],   combos and list views; swatch
//                                      on colour lists only
//        "selection": 3,               combos: current item, -1 for none
//        "columns": ["Words"],         list views
//        "editLabels": true,           list views
//        "min": 0, "max": 100, "position": 50   track bars
//      } ],
//    "buttons": [{"id": 1, "text": "OK", "enabled": true}, ...]
//                                      sheets: the sheet's own buttons
//    "colour": "ff0000",               colour chooser: the colour shown
//    "file": {"name": "Highlight Words", "defaultExt": "txt",
//             "filters": [{"name": "ASCII Text File (*.txt)",
//                          "pattern": "*.txt"}, ...],
//             "overwritePrompt": true}          file choosers
//   }
//
// USER ACTIONS (UserAction; JSON read by ActionFromJson):
//
//   {"action": "click", "id": 1061}        push a button, toggle a check box,
//   {"action": "click", "text": "OK"}      select a radio button (by id, or
//                                          by its label without '&')
//   {"action": "check", "id": 1053, "on": true}
//   {"action": "set", "id": 1048, "text": "alpha\r\nbeta"}  type into an
//                                          edit or an editable combo
//   {"action": "choose", "id": 1052, "item": "Red"}  combo item, by text or
//                                          (when no item has that text) by
//                                          index; list views: "items":
//                                          [...] selects several rows
//   {"action": "tab", "page": "Highlighters"}    sheets
//   {"action": "edit-item", "id": 1023, "row": 0, "text": "word"}
//   {"action": "slide", "id": 1045, "value": 50}
//   {"action": "ok"}   {"action": "cancel"}
//   {"action": "colour", "rgb": "ff8000"}  colour chooser: choose and close
//   {"action": "file", "path": "/tmp/terms.txt"}   file chooser
//
// An action that a user could not perform (a disabled or hidden control,
// an unknown id, a text typed into a button) is refused with a message and
// changes nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/json.h"

namespace ui {

struct ItemState {
    std::string text;
    long long data = 0;
    bool selected = false;  // list views: the row is selected
};

struct ControlState {
    int id = -1;
    ControlKind kind = ControlKind::Text;
    std::string text;
    DialogRect rect;
    bool enabled = true;
    bool visible = true;
    bool bold = false;
    bool group = false;
    bool multiline = false;
    bool checked = false;
    std::vector<ItemState> items;
    int selection = -1;
    std::vector<std::string> columns;
    bool editLabels = false;
    int rangeMin = 0;
    int rangeMax = 100;
    int position = 0;
};

struct ButtonState {
    int id = 0;
    std::string text;
    bool enabled = true;
};

struct FileFilter {
    std::string name;     // "ASCII Text File (*.txt)"
    std::string pattern;  // "*.txt"
};

enum class SessionKind { Dialog, Sheet, Colour, FileOpen, FileSave };
const char* SessionKindName(SessionKind kind);

struct DialogState {
    SessionKind kind = SessionKind::Dialog;
    int templateId = 0;
    std::string caption;
    std::string fontName;
    int fontSize = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    std::vector<std::string> pages;
    std::string page;
    int focus = 0;  // 0: none
    std::vector<ControlState> controls;
    std::vector<ButtonState> buttons;
    unsigned colour = 0;  // colour chooser: 0x00BBGGRR
    std::string fileName;
    std::string defaultExt;
    std::vector<FileFilter> filters;
    bool overwritePrompt = false;
};

Json StateJson(const DialogState& state);

enum class ActionKind { Click, Check, Set, Choose, Tab, EditItem, Slide, Ok, Cancel, Colour, File };
const char* ActionName(ActionKind kind);

struct UserAction {
    ActionKind kind = ActionKind::Ok;
    int id = 0;                       // click (0: by text), check, set, choose, edit-item, slide
    std::string text;                 // click by label, set, edit-item, tab page, file path
    std::vector<std::string> items;   // choose: one item, or several rows of a list view
    int row = 0;                      // edit-item
    int value = 0;                    // slide
    bool on = false;                  // check
    unsigned colour = 0;              // colour: 0x00BBGGRR
};

// Reads one action in the JSON form above; nothing and a reason when it is
// not one.
std::optional<UserAction> ActionFromJson(const std::string& json, std::string& error);

// Colours as the state and the actions write them: "rrggbb" for 0x00BBGGRR.
std::string ColourHex(unsigned colorref);
bool ParseColourHex(const std::string& text, unsigned& colorref);

struct ActionResult {
    bool done = true;
    std::string refusal;  // why an action was refused
    static ActionResult Refuse(std::string why) { return {false, std::move(why)}; }
};

class ModalSession {
public:
    virtual ~ModalSession() = default;
    virtual DialogState State() const = 0;
    // Performs one user action; message boxes and nested dialogs it opens
    // run before it returns.
    virtual ActionResult Apply(const UserAction& action) = 0;
    virtual bool Ended() const = 0;
    // Ends the session as Cancel would, without asking the dialog: used when
    // the presenter gives up (a script that ran out of answers).
    virtual void Abandon() = 0;
};

// The front end's presenter: shows the session and feeds it actions until it
// has ended. Returning earlier abandons the session (as Cancel). Called on
// the thread that opened the dialog; nested dialogs call it again.
using DialogPresenter = std::function<void(ModalSession& session)>;

// Installs the presenter (an empty one removes it); returns the previous.
// Without a presenter a dialog is written to standard error and cancelled.
DialogPresenter SetDialogPresenter(DialogPresenter presenter);

// The sessions open now, outermost first (for printing the dialog that is
// up, and for front ends that show nested dialogs one above the other).
std::vector<ModalSession*> OpenSessions();
// 1 for the outermost open session, 0 for one that is not open.
int SessionDepth(const ModalSession* session);

// Runs a session modally: the host's modal state is on and the session is
// listed as open while the presenter has it. Used by the framework's dialogs,
// sheets and common dialogs.
void RunModalSession(ModalSession& session);

}  // namespace ui
