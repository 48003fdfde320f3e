#include "plugin/shell/help_about.h"

#include <cstdio>

#include "platform/win/help.h"
#include "platform/win/msgbox.h"
#include "plugin/shell/application.h"

namespace scribova {
namespace {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 9;
constexpr const char* kBuildDate = "Jan 11 2022";

constexpr const char* kAboutCaption = "About Scribova Plug-in";
constexpr const char* kAboutGroup = "About Scribova Plug-in";
constexpr const char* kAboutText = "Scribova Plug-in for Adobe Acrobat";

}  // namespace

std::string AboutVersionLine() {
    char line[96];
    std::snprintf(line, sizeof line, "Version %d.%d, Build date: %s, 64-bit", kVersionMajor, kVersionMinor, kBuildDate);
    return line;
}

void ShowHelp(void*) {
    const std::string& help = AppPaths().helpPath;
    if (win::ShowHelpFile(nullptr, help.c_str(), win::HH_DISPLAY_TOC)) return;
    const std::string text = "Cannot open the help file " + help + ".";
    win::MessageBox(nullptr, text.c_str(), "Scribova", win::MB_OK | win::MB_ICONERROR);
}

// Until the dialog framework holds the About dialog, its texts go through the
// platform's message box: the group title, the centred text and the version
// line, under the dialog's caption, with its one OK button.
void ShowAbout(void*) {
    const std::string text = std::string(kAboutGroup) + "\n" + kAboutText + "\n" + AboutVersionLine();
    win::MessageBox(nullptr, text.c_str(), kAboutCaption, win::MB_OK);
}

}  // namespace scribova
