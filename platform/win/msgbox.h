// Message boxes. The platform has no screen of its own: a message box is
// handed to the presenter that the front end installs (the CLI prints it and
// answers from its script; the browser front end shows it). Without a
// presenter, a message box is written to standard error and gets its
// cautious answer (OK, Cancel or No).
#pragma once

#include <functional>

#include "platform/win/win_types.h"

namespace win {

enum : UINT {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ABORTRETRYIGNORE = 0x0002,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_RETRYCANCEL = 0x0005,
    MB_TYPEMASK = 0x000F,
    MB_ICONERROR = 0x0010,
    MB_ICONQUESTION = 0x0020,
    MB_ICONWARNING = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_ICONMASK = 0x00F0,
    MB_DEFBUTTON2 = 0x0100,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct MessageBoxRequest {
    HWND owner;
    const char* text;      // never null ("" for none)
    const char* caption;   // never null; "Error" when the caller gave none
    UINT type;
};
// Answers one of the IDs the box's buttons allow.
using MessageBoxPresenter = std::function<int(const MessageBoxRequest& request)>;

// Installs the presenter (an empty one removes it); returns the previous.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Shows a message box and returns the button chosen. An answer that the box
// does not offer is replaced by its cautious answer. While the box is up,
// the process is modal (ModalDepth).
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// The answer given when nobody chooses: IDOK for MB_OK, IDNO for yes/no
// boxes, IDCANCEL for boxes with a Cancel button.
int CautiousAnswer(UINT type);

// Modal state: message boxes and the dialog framework enter it while a box
// or dialog is up; the host reports it to plug-ins (AVAppIsModal).
void EnterModal();
void LeaveModal();
int ModalDepth();

// Enters the modal state for its lifetime.
class ModalScope {
public:
    ModalScope() { EnterModal(); }
    ~ModalScope() { LeaveModal(); }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

}  // namespace win
