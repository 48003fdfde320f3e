/*
 * Hands each message box to the installed presenter, checks the answer against the buttons that
 * the box type offers, and falls back to the cautious answer. A process-wide modal depth counter
 * is raised for as long as the box is up.
 */
#include "platform/win/msgbox.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace win {
namespace {

std::mutex& PresenterMutex() {
    static auto* m = new std::mutex;  // never destroyed: plug-in code may call in during exit
    return *m;
}
MessageBoxPresenter& Presenter() {
    static auto* presenter = new MessageBoxPresenter;  // never destroyed: plug-in code may call in during exit
    return *presenter;
}
std::atomic<int> gModalDepth{0};

// Only the low four bits choose the buttons, and a type outside the six known sets is treated as
// OK only. For example, MB_YESNO | MB_ICONQUESTION accepts IDYES and IDNO but rejects IDOK.
bool Offers(UINT type, int answer) {
    switch (type & MB_TYPEMASK) {
        case MB_OK: return answer == IDOK;
        case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
        case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
        case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
        case MB_YESNO: return answer == IDYES || answer == IDNO;
        case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
        default: return answer == IDOK;
    }
}

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    std::lock_guard lock(PresenterMutex());
    MessageBoxPresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

int CautiousAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_YESNO: return IDNO;
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL: return IDCANCEL;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDOK;
    }
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    const MessageBoxRequest request{owner, text != nullptr ? text : "", caption != nullptr ? caption : "Error", type};
    MessageBoxPresenter presenter;
    {
        std::lock_guard lock(PresenterMutex());
        presenter = Presenter();
    }
    // The modal state is entered before either path, so it also covers the standard-error
    // fallback, and it is left when the function returns.
    ModalScope modal;
    if (!presenter) {
        std::fprintf(stderr, "message box: %s: %s\n", request.caption, request.text);
        return CautiousAnswer(type);
    }
    const int answer = presenter(request);
    return Offers(type, answer) ? answer : CautiousAnswer(type);
}

void EnterModal() { ++gModalDepth; }
// Clamped at zero, so an unmatched LeaveModal cannot make ModalDepth negative.
void LeaveModal() {
    if (gModalDepth > 0) --gModalDepth;
}
int ModalDepth() { return gModalDepth; }

}  // namespace win
