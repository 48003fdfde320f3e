/*
 * Sends host alerts and message boxes to the browser as modals through the hub while gAsking is
 * set, and answers them at once otherwise; also publishes the text services' progress to the hub.
 * InstallPresenters keeps the hub in gHub for both presenters, so the hub must stay alive while
 * they are installed. Each presenter turns the answer string Hub::Ask returns into the host's
 * answer value.
 */
#include "hostapp/web/browser_presenters.h"

#include <algorithm>
#include <cstdio>

#include "hostapp/core/alerts.h"
#include "hostapp/text/text_services.h"
#include "platform/ui/json.h"
#include "platform/win/msgbox.h"
#include "platform/win/system.h"

namespace web {

std::atomic<bool> gAsking{false};   // set while the browser can answer

namespace {

Hub* gHub = nullptr;

std::vector<std::string> BoxAnswers(win::UINT type) {
    // Any other button set, MB_OK among them, offers only "ok".
    switch (type & win::MB_TYPEMASK) {
        case win::MB_OKCANCEL: return {"ok", "cancel"};
        case win::MB_YESNO: return {"yes", "no"};
        case win::MB_YESNOCANCEL: return {"yes", "no", "cancel"};
        case win::MB_RETRYCANCEL: return {"retry", "cancel"};
        default: return {"ok"};
    }
}

int BoxAnswerId(const std::string& a) {
    // Any unknown answer, the empty one included, counts as Cancel.
    return a == "ok" ? win::IDOK : a == "yes" ? win::IDYES : a == "no" ? win::IDNO : a == "retry" ? win::IDRETRY : win::IDCANCEL;
}

}  // namespace

void InstallPresenters(Hub& hub) {
    gHub = &hub;
    hostapp::SetAlertPresenter([](hostapp::AlertKind kind, const std::string& text) -> AVAlertAnswer {
        const bool note = kind == hostapp::AlertKind::Note;
        // With no browser to ask, a note is answered OK and a confirm No, and both are logged.
        if (!gAsking) {
            std::fprintf(stderr, "scribova-host: %s: %s\n", note ? "alert" : "confirm (answered no)", text.c_str());
            return note ? kAlertOk : kAlertNo;
        }
        Modal modal;
        modal.kind = note ? "note" : "confirm";
        modal.text = text;
        modal.answers = note ? std::vector<std::string>{"ok"} : std::vector<std::string>{"yes", "no"};
        const std::string answer = gHub->Ask(modal);
        // Only exactly "yes" confirms; any other answer is No.
        return note ? kAlertOk : answer == "yes" ? kAlertYes : kAlertNo;
    });
    win::SetMessageBoxPresenter([](const win::MessageBoxRequest& request) -> int {
        if (!gAsking) return win::CautiousAnswer(request.type);
        // Caption and text come in the ANSI code page and go through UTF-16 to UTF-8 for the JSON.
        auto utf8 = [](const char* s) { return win::FromUtf16(win::ToUtf16(s, win::CP_ACP), win::CP_UTF8); };
        Modal modal;
        modal.kind = "box";
        modal.caption = utf8(request.caption);
        modal.text = utf8(request.text);
        modal.answers = BoxAnswers(request.type);
        return BoxAnswerId(gHub->Ask(modal));
    });
}

namespace {

// Progress goes to the browser when its text, state or percentage changes,
// numbered by operation: {"id", "text", "percent"} while one runs; once it
// has ended, how it ended ({"id", "ended": true, "cancelled", "title" (its
// first text), "text" (its last)}) until the next one begins.
class ProgressPublisher {
public:
    explicit ProgressPublisher(Hub& hub) : hub_(hub) {}
    void operator()(const hostapp::text::ProgressState& s) {
        // An active state while nothing runs begins a new operation with a new id and an empty
        // title.
        if (s.active && !running_) {
            ++operation_;
            title_.clear();
            running_ = true;
        }
        // End reports after the end are dropped.
        if (!s.active && !running_) return;   // no operation to end
        if (s.active && title_.empty()) title_ = s.text;
        ui::Json progress = {{"id", operation_}};
        if (s.active) {
            // Value is clamped to 0..duration: value 30 of 120 gives 25; a duration of 0 gives 0.
            const int percent = s.duration > 0 ? static_cast<int>(100.0 * std::clamp(s.value, 0, s.duration) / s.duration) : 0;
            progress.update({{"text", s.text}, {"percent", percent}});
        } else {
            running_ = false;
            progress.update({{"ended", true}, {"cancelled", s.cancelled}, {"title", title_}, {"text", s.text}});
        }
        // Identical messages in a row, such as ticks that leave the percentage unchanged, are sent
        // once.
        if (progress == last_) return;
        last_ = progress;
        hub_.SetProgress(std::move(progress));
    }

private:
    Hub& hub_;
    int operation_ = 0;
    bool running_ = false;
    std::string title_;
    ui::Json last_;
};

}  // namespace

// The publisher holds the hub by reference.
void ObserveProgress(Hub& hub) { hostapp::text::SetProgressObserver(ProgressPublisher(hub)); }

}  // namespace web
