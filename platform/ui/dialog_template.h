// Dialog templates: a dialog's look as data. A module keeps each template as
// an RT_DIALOG resource holding text in this form:
//
//   DIALOG 1050 270 123 "Flatten Page Content"
//   FONT 8 "MS Shell Dlg"
//   ICON      -1   "1020"                         7   7  21  20
//   LTEXT     -1   "Flattening converts ..."     35   7 228  34
//   GROUPBOX  -1   "Select Pages To Flatten"      7  45 256  45
//   RADIO   1046   "Current page only"           17  60 200  10  GROUP
//   RADIO   1047   "All pages in the document"   17  75 200  10
//   DEFPUSH    1   "OK"                         159 102  50  14
//   PUSH       2   "Cancel"                     213 102  50  14
//   END
//
// A line is: kind, id, text (double-quoted; \" and \\ inside), x, y, width,
// height in dialog units, then style words. Blank lines and lines starting
// with "//" are skipped. Kinds:
//
//   LTEXT CTEXT      static text (left-aligned, centred)
//   ICON             icon; the text is the icon's resource number
//   GROUPBOX         group box
//   PUSH DEFPUSH     push button, default push button
//   CHECK            check box
//   RADIO            radio button; a group runs from a radio marked GROUP
//                    up to the next control marked GROUP or the next
//                    control that is not a radio button
//   EDIT             edit field (style MULTILINE for several lines)
//   COMBO            combo box, editable drop-down
//   DROPLIST         combo box, drop-down list
//   COLOURLIST       owner-drawn drop-down list of colours: each item's data
//                    is a colour 0x00BBGGRR that front ends show as a swatch
//   LISTVIEW         list view in report style (EDITLABELS: labels editable
//                    in place)
//   TRACKBAR         track bar
//
// Style words: GROUP, DISABLED, HIDDEN, MULTILINE, SORT, EDITLABELS, BOLD,
// NOTABSTOP.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win_types.h"

namespace ui {

enum class ControlKind {
    Text,
    CentredText,
    Icon,
    GroupBox,
    PushButton,
    DefaultButton,
    CheckBox,
    RadioButton,
    Edit,
    ComboBox,
    DropList,
    ColourList,
    ListView,
    TrackBar,
};

enum ControlStyle : unsigned {
    kStyleGroup = 1u << 0,
    kStyleDisabled = 1u << 1,
    kStyleHidden = 1u << 2,
    kStyleMultiline = 1u << 3,
    kStyleSort = 1u << 4,
    kStyleEditLabels = 1u << 5,
    kStyleBold = 1u << 6,
    kStyleNoTabStop = 1u << 7,
};

struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ControlTemplate {
    int id = -1;  // -1: a control nobody addresses (labels, icons, frames)
    ControlKind kind = ControlKind::Text;
    std::string text;
    unsigned style = 0;
    DialogRect rect;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    std::string fontName = "MS Shell Dlg";
    int fontSize = 8;
    int width = 0;
    int height = 0;
    std::vector<ControlTemplate> controls;
};

// The name a kind has in templates and in the state description ("LTEXT" ->
// "text", "DEFPUSH" -> "default-button", ...).
const char* KindName(ControlKind kind);
// True for the kinds that take a text the user types (edit, editable combo).
bool IsTypedInto(ControlKind kind);
bool IsCombo(ControlKind kind);
bool IsButtonLike(ControlKind kind);

// Parses one template; on failure returns nothing and says why (with the
// line) in error.
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, std::string& error);

// Loads template id from a module's RT_DIALOG resources; nothing when the
// module has no such resource or it does not parse (the reason is written to
// standard error, as a missing resource is a fault of the module).
std::optional<DialogTemplate> LoadDialogTemplate(win::HMODULE module, int id);

}  // namespace ui
