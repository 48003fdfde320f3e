// The help and About commands.
#pragma once

#include <string>

namespace scribova {

// Opens the plug-in's help page at its table of contents.
void ShowHelp(void* clientData);
// Shows the About texts.
void ShowAbout(void* clientData);

// The About box's version line: "Version 1.9, Build date: Jan 11 2022, 64-bit".
std::string AboutVersionLine();

}  // namespace scribova
