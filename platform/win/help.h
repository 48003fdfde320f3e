// The help viewer. The platform has no viewer of its own: a help request is
// handed to the presenter that the front end installs (a browser front end
// opens the page). Without a presenter the request is printed on standard
// output as "help: <file>", which is what the command-line host shows.
#pragma once

#include <functional>

#include "platform/win/win_types.h"

namespace win {

enum : UINT {
    HH_DISPLAY_TOPIC = 0x0000,
    HH_DISPLAY_TOC = 0x0001,
};

struct HelpRequest {
    HWND owner;          // may be null
    const char* file;    // never null
    UINT command;
};
// Answers TRUE when the help was shown.
using HelpPresenter = std::function<BOOL(const HelpRequest& request)>;

// Installs the presenter (an empty one removes it); returns the previous.
HelpPresenter SetHelpPresenter(HelpPresenter presenter);

// Shows a help file (an HTML page). FALSE with ERROR_FILE_NOT_FOUND when the
// file does not exist, ERROR_INVALID_PARAMETER for a null file; the request
// is not presented then.
BOOL ShowHelpFile(HWND owner, const char* file, UINT command);

}  // namespace win
