/*
 * Sends host alerts to the installed presenter, or to standard error when there is none, and keeps
 * a nested count for the wait cursor. Each alert runs inside a modal scope, so IsModal is true
 * while it is up.
 */
#include "hostapp/core/alerts.h"

#include <cstdio>

#include "platform/win/msgbox.h"
#include "platform/win/resources.h"

namespace hostapp {
namespace {

AlertPresenter& Presenter() {
    static auto* presenter = new AlertPresenter;  // never destroyed: plug-in code may call in during exit
    return *presenter;
}

// depth counts the SetWaitCursor(true) calls still open; saved holds the cursor that was shown
// before the first of them.
struct WaitState {
    int depth = 0;
    win::HCURSOR saved = nullptr;
};

WaitState& Wait() {
    static auto* state = new WaitState;  // never destroyed: plug-in code may call in during exit
    return *state;
}

AVAlertAnswer Present(AlertKind kind, const std::string& text) {
    win::ModalScope modal;
    // Copied, so a presenter that is replaced during the alert stays alive while it runs.
    const AlertPresenter presenter = Presenter();
    if (!presenter) {
        std::fprintf(stderr, "%s: %s\n", kind == AlertKind::Note ? "alert" : "confirm", text.c_str());
        return kind == AlertKind::Note ? kAlertOk : kAlertNo;
    }
    return presenter(kind, text);
}

}  // namespace

AlertPresenter SetAlertPresenter(AlertPresenter presenter) {
    AlertPresenter previous = std::move(Presenter());
    Presenter() = std::move(presenter);
    return previous;
}

void AlertNote(const std::string& text) { Present(AlertKind::Note, text); }

bool AlertConfirm(const std::string& text) { return Present(AlertKind::Confirm, text) == kAlertYes; }

bool IsModal() { return win::ModalDepth() > 0; }

void SetWaitCursor(bool on) {
    WaitState& w = Wait();
    if (on) {
        // Only the first on saves the current cursor, so on, on, off still leaves the wait cursor
        // up.
        if (w.depth++ == 0) w.saved = win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
    } else if (w.depth > 0 && --w.depth == 0) {
        win::SetCursor(w.saved);
        w.saved = nullptr;
    }
}

bool WaitCursorShown() { return Wait().depth > 0; }

}  // namespace hostapp
