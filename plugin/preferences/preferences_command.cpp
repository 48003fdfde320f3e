// The "Preferences..." command: one modal sheet with the Pens, Highlighters
// and Ink To Text pages. Nothing is saved here (the settings reach the file
// at unload) and nothing running is reconfigured: after OK the host's default
// tool comes back, so that the next pen button takes up the new values.
#include "plugin/host/calls.h"
#include "plugin/inking/inking_tool.h"
#include "plugin/inking/stroke_conversion.h"
#include "plugin/preferences/preferences_command.h"
#include "plugin/preferences/pages.h"

namespace scribova {
namespace {

constexpr const char* kSheetCaption = "Scribova Plug-in Preferences";

bool InkingToolIsActive() {
    AVTool tool = AVAppGetActiveTool();
    return tool != nullptr && AVToolGetType(tool) == ASAtomFromString(kInkingToolType);
}

}  // namespace

bool ShowPreferencesSheet(win::HWND parent) {
    CPropertyPagePenWidth pens;
    CPropPageHighlighters highlighters;
    CPropPageInk2Text inkToText;
    ui::PropertySheet sheet(kSheetCaption, parent);
    sheet.AddPage(pens);
    sheet.AddPage(highlighters);
    sheet.AddPage(inkToText);
    return sheet.DoModal() == ui::IDOK;
}

void ShowPreferences(void*) {
    FlushInkPool();
    if (!ShowPreferencesSheet(static_cast<win::HWND>(WinAppGetModalParent()))) return;
    if (InkingToolIsActive()) AVAppSetActiveTool(AVAppGetDefaultTool(), true);
}

}  // namespace scribova
