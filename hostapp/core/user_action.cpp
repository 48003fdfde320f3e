/*
 * Marks where a user action starts and stops using a nesting counter shared by all UserAction
 * objects, so only the outermost action opens and closes the documents' step group. The
 * constructor increments the counter. When it is outermost, it may first ask plug-ins for pending
 * input, then calls BeginSteps. The destructor decrements, and when outermost it calls EndSteps
 * and then shows each open document's history notice. Plug-ins are asked for pending input through
 * a page-view-will-change notification to each view of the document.
 */
#include "hostapp/core/user_action.h"

#include "hostapp/core/alerts.h"
#include "hostapp/core/notifications.h"
#include "hostapp/pdf/model.h"
#include "hostapp/view/views.h"

namespace hostapp {
namespace {

int& UserActionDepth() {
    static int depth = 0;
    return depth;
}

// Documents in views whose plug-ins may still hold input for them.
void RequestAllPendingInput() {
    for (AVDoc view : view::DocViews()) {
        PDDoc doc = view::CheckView(view).doc;
        // Views whose document is not open, or has no pending input, are skipped.
        if (pdf::IsOpenDocument(doc) && pdf::HasPendingInput(*doc)) RequestPendingInput(doc);
    }
}

}  // namespace

UserAction::UserAction(const std::string& name, pdf::StepKind kind, std::uint64_t action, bool writePendingInputFirst)
    : outermost_(UserActionDepth() == 0) {
    ++UserActionDepth();
    if (!outermost_) return;
    // Requested before BeginSteps, so whatever the plug-ins write in response stays out of this
    // action's step.
    if (writePendingInputFirst) RequestAllPendingInput();
    pdf::BeginSteps(pdf::StepLabel{name, kind, action});
}

UserAction::~UserAction() {
    // The decrement runs for inner actions too, which keeps the counter balanced.
    --UserActionDepth();
    if (!outermost_) return;
    // If EndSteps throws, ShowHistoryNotices is skipped and the exception is swallowed.
    try {
        pdf::EndSteps();
        ShowHistoryNotices();
    } catch (...) {
        // Nothing may leave a destructor; the history records what it can.
    }
}

bool UserActionInProgress() { return UserActionDepth() > 0; }

// Every '&' is removed, then one trailing "..." or "…", then trailing spaces. For example, "Save
// &As ..." becomes "Save As".
std::string StepNameFromLabel(const std::string& label) {
    std::string name;
    for (const char c : label)
        if (c != '&') name += c;
    auto strip = [&name](const std::string& tail) {
        if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            name.erase(name.size() - tail.size());
    };
    strip("...");
    strip("\u2026");
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

void RequestPendingInput(PDDoc doc) {
    for (AVDoc view : view::DocViews()) {
        AVDocRec_& rec = view::CheckView(view);
        // A document shown in two views gets two notifications, one for each page view.
        if (rec.doc == doc) SendNotification(kNotifyPageViewWillChange, rec.pageView.get());
    }
}

void ShowHistoryNotices() {
    for (AVDoc view : view::DocViews()) {
        PDDoc doc = view::CheckView(view).doc;
        if (!pdf::IsOpenDocument(doc)) continue;
        const std::string notice = pdf::TakeHistoryNotice(*doc);
        // An empty notice means there is nothing to tell the user.
        if (!notice.empty()) AlertNote(notice);
    }
}

}  // namespace hostapp
