/*
 * Shows the help file and a modal About dialog whose version line is built from the constants
 * here.
 */
#include "plugin/shell/help_about.h"

#include <cstdio>

#include "platform/ui/dialog.h"
#include "platform/win/help.h"
#include "platform/win/msgbox.h"
#include "plugin/host/binding.h"
#include "plugin/host/calls.h"
#include "plugin/shell/module_object.h"

namespace scribova {
namespace {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 9;
constexpr const char* kBuildDate = "Jan 11 2022";

// Resource IDs of the About dialog template and of its version text control.
constexpr int kAboutDialog = 1006;
constexpr int kVersionText = 1002;

// The About dialog: its caption, group box and product line are the
// template's; the version line is filled in when it opens.
class CDlgAbout : public ui::Dialog {
public:
    // The template is loaded from this module's resources and parented to the host's modal parent
    // window.
    CDlgAbout() : ui::Dialog(ModuleInstance(), kAboutDialog, static_cast<win::HWND>(WinAppGetModalParent())) {}

protected:
    bool OnInitDialog() override {
        SetItemText(kVersionText, AboutVersionLine());
        return true;
    }
};

}  // namespace

std::string AboutVersionLine() {
    char line[96];
    // snprintf cuts a line longer than the 96-byte buffer instead of overflowing it.
    std::snprintf(line, sizeof line, "Version %d.%d, Build date: %s, 64-bit", kVersionMajor, kVersionMinor, kBuildDate);
    return line;
}

void ShowHelp(void*) {
    const std::string& help = AppPaths().helpPath;
    // When the help file cannot be shown, an error box names the path that failed.
    if (win::ShowHelpFile(nullptr, help.c_str(), win::HH_DISPLAY_TOC)) return;
    const std::string text = "Cannot open the help file " + help + ".";
    win::MessageBox(nullptr, text.c_str(), "Scribova", win::MB_OK | win::MB_ICONERROR);
}

void ShowAbout(void*) {
    CDlgAbout dialog;
    // Blocks until the dialog is closed.
    dialog.DoModal();
}

}  // namespace scribova
