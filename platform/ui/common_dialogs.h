// The common dialogs: the colour chooser and the file open and save choosers.
// Each runs as a modal session of its own (session.h), answered by the front
// end: a colour, a path, or cancel.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/session.h"
#include "platform/win/win_types.h"

namespace ui {

// Shows the colour chooser starting at initial (0x00BBGGRR); the colour
// chosen, or nothing after Cancel.
std::optional<unsigned> ChooseColour(unsigned initial, win::HWND owner = nullptr);

struct FileDialogOptions {
    // "txt" or "*.txt" or ".txt": appended to a chosen name that has no
    // extension. Empty: nothing is appended.
    std::string defaultExt;
    std::string fileName;  // proposed name, may be empty
    // "Name|pattern|Name|pattern||", as the application framework writes it.
    std::string filter;
    // Save only: ask before replacing an existing file.
    bool overwritePrompt = true;
    win::HWND owner = nullptr;
};

// Splits a "Name|pattern|...||" filter into its pairs.
std::vector<FileFilter> ParseFileFilter(const std::string& filter);

// The path chosen, or nothing after Cancel. The open chooser takes any path
// (the caller reports a file it cannot open); the save chooser adds the
// default extension and, with overwritePrompt, asks before an existing file
// is replaced (No keeps the chooser open).
std::optional<std::string> ChooseFileToOpen(const FileDialogOptions& options);
std::optional<std::string> ChooseFileToSave(const FileDialogOptions& options);

}  // namespace ui
