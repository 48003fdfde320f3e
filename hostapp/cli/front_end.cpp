#include "hostapp/cli/front_end.h"

#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <sstream>

#include "hostapp/core/alerts.h"
#include "hostapp/core/atoms.h"
#include "hostapp/core/json.h"
#include "hostapp/core/notifications.h"
#include "hostapp/core/plugins.h"
#include "hostapp/core/ui.h"
#include "hostapp/pdf/model.h"
#include "hostapp/text/text_services.h"
#include "platform/win/msgbox.h"
#include "platform/win/system.h"

namespace cli {
namespace {

std::deque<Answer>& Answers() {
    static auto* answers = new std::deque<Answer>;  // never destroyed: plug-in code may call in during exit
    return *answers;
}

// Takes the oldest queued answer when it fits (a note only takes "ok"; a box
// only an answer it has a button for); an answer that does not fit stays
// queued for the alert or box it was meant for.
template <typename Fits>
std::optional<Answer> TakeAnswerIf(Fits fits) {
    if (Answers().empty() || !fits(Answers().front())) return std::nullopt;
    const Answer a = Answers().front();
    Answers().pop_front();
    return a;
}

const char* AnswerWord(int id) {
    switch (id) {
        case win::IDOK: return "ok";
        case win::IDCANCEL: return "cancel";
        case win::IDYES: return "yes";
        case win::IDNO: return "no";
        case win::IDABORT: return "abort";
        case win::IDRETRY: return "retry";
        case win::IDIGNORE: return "ignore";
        default: return "?";
    }
}

int AnswerId(Answer a) {
    switch (a) {
        case Answer::Yes: return win::IDYES;
        case Answer::No: return win::IDNO;
        case Answer::Ok: return win::IDOK;
        case Answer::Cancel: return win::IDCANCEL;
    }
    return win::IDCANCEL;
}

void PrintLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

AVAlertAnswer PresentAlert(hostapp::AlertKind kind, const std::string& text) {
    if (kind == hostapp::AlertKind::Note) {
        TakeAnswerIf([](Answer a) { return a == Answer::Ok; });
        PrintLine("alert: " + text);
        return kAlertOk;
    }
    // Every answer fits a confirmation: ok means yes, cancel means no.
    const std::optional<Answer> a = TakeAnswerIf([](Answer) { return true; });
    const bool yes = a && (*a == Answer::Yes || *a == Answer::Ok);
    PrintLine("confirm: " + text + " -> " + (yes ? "yes" : "no"));
    return yes ? kAlertYes : kAlertNo;
}

// The bar itself is drawn on a terminal only; that an operation was
// cancelled, and where, is told on every output.
void PresentProgress(const hostapp::text::ProgressState& s) {
    if (!s.active && s.cancelled) PrintLine("cancelled: " + s.text);
}

// Checks an answer against the box's buttons the way MessageBox will, so the
// printed answer is the one the caller gets.
bool BoxOffers(win::UINT type, int id) {
    switch (type & win::MB_TYPEMASK) {
        case win::MB_OK: return id == win::IDOK;
        case win::MB_OKCANCEL: return id == win::IDOK || id == win::IDCANCEL;
        case win::MB_YESNO: return id == win::IDYES || id == win::IDNO;
        case win::MB_YESNOCANCEL: return id == win::IDYES || id == win::IDNO || id == win::IDCANCEL;
        case win::MB_RETRYCANCEL: return id == win::IDCANCEL;
        default: return false;
    }
}

int PresentMessageBox(const win::MessageBoxRequest& request) {
    const std::optional<Answer> a = TakeAnswerIf([&](Answer a) { return BoxOffers(request.type, AnswerId(a)); });
    const int id = a ? AnswerId(*a) : win::CautiousAnswer(request.type);
    // Message-box text is 8-bit text in the system code page.
    auto utf8 = [](const char* s) { return win::FromUtf16(win::ToUtf16(s, win::CP_ACP), win::CP_UTF8); };
    PrintLine("message box [" + utf8(request.caption) + "]: " + utf8(request.text) + " -> " + AnswerWord(id));
    return id;
}

// ---- Describing the user interface ------------------------------------------

std::string Json(const std::string& s) { return hostapp::JsonString(s); }

std::string Quoted(const std::string& s) { return Json(s); }
const char* YesNo(bool b) { return b ? "yes" : "no"; }
const char* Bool(bool b) { return b ? "true" : "false"; }
std::string Indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

void ButtonsJson(std::ostringstream& out, const AVToolBarRec_& bar);

void ButtonJson(std::ostringstream& out, const AVToolButtonRec_& b, bool inFlyout) {
    out << "{\"name\":" << Json(hostapp::ButtonName(b)) << ",\"separator\":" << Bool(b.separator)
        << ",\"label\":" << (b.hasLabel ? Json(b.label) : "null") << ",\"labelPriority\":" << b.labelPriority
        << ",\"tooltip\":" << Json(b.tooltip) << ",\"bitmap\":" << hostapp::IconBitmapNumber(b.icon)
        << ",\"enabled\":" << Bool(hostapp::ComputeEnabled(b.enabled))
        << ",\"marked\":" << Bool(hostapp::ComputeMarked(b.marked)) << ",\"inFlyout\":" << Bool(inFlyout)
        << ",\"flyout\":";
    if (b.flyout != nullptr) ButtonsJson(out, *b.flyout);
    else out << "null";
    out << "}";
}

void ButtonsJson(std::ostringstream& out, const AVToolBarRec_& bar) {
    out << "[";
    for (size_t i = 0; i < bar.buttons.size(); ++i) {
        if (i) out << ",";
        ButtonJson(out, *bar.buttons[i], bar.flyout);
    }
    out << "]";
}

void PositionJson(std::ostringstream& out, const AVToolBarRec_& bar) {
    if (!bar.position) {
        out << "null";
        return;
    }
    const AVToolBarPositionRec& p = *bar.position;
    out << "{\"inDoc\":" << Bool(p.inDoc) << ",\"dockPosition\":" << p.dockPosition
        << ",\"floatingWindowName\":" << Json(bar.floatingWindowName) << ",\"stackNum\":" << p.stackNum
        << ",\"offset\":" << p.offset << ",\"order\":" << p.order << ",\"layout\":" << p.layout
        << ",\"hidden\":" << Bool(p.hidden) << ",\"windowHidden\":" << Bool(p.windowHidden) << "}";
}

void MenuJson(std::ostringstream& out, const AVMenuRec_& menu) {
    out << "{\"name\":" << Json(menu.name) << ",\"title\":" << Json(menu.title) << ",\"items\":[";
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const AVMenuItemRec_& item = *menu.items[i];
        if (i) out << ",";
        out << "{\"name\":" << Json(item.name) << ",\"label\":" << Json(item.title)
            << ",\"bitmap\":" << hostapp::IconBitmapNumber(item.icon)
            << ",\"enabled\":" << Bool(hostapp::ComputeEnabled(item.enabled))
            << ",\"marked\":" << Bool(hostapp::ComputeMarked(item.marked)) << ",\"submenu\":";
        if (item.submenu != nullptr) MenuJson(out, *item.submenu);
        else out << "null";
        out << "}";
    }
    out << "]}";
}

std::string ToolName(AVTool tool) {
    const char* s = hostapp::AtomString(hostapp::ToolType(tool));
    return s != nullptr ? s : "(unnamed)";
}

std::string UiJson() {
    std::ostringstream out;
    out << "{\"plugins\":[";
    bool first = true;
    for (ExtensionID ext : hostapp::LoadedPlugins()) {
        out << (first ? "" : ",") << "{\"name\":" << Json(ext->name) << ",\"path\":" << Json(ext->path.string()) << "}";
        first = false;
    }
    out << "],\"toolbars\":[";
    first = true;
    for (const AVToolBarRec_* bar : hostapp::ToolBars()) {
        out << (first ? "" : ",") << "{\"name\":" << Json(bar->name) << ",\"title\":" << Json(bar->title)
            << ",\"position\":";
        PositionJson(out, *bar);
        out << ",\"buttons\":";
        ButtonsJson(out, *bar);
        out << ",\"alsoInMenus\":" << Bool(bar->alsoInMenus) << "}";
        first = false;
    }
    out << "],\"menus\":[";
    first = true;
    for (const AVMenuRec_* menu : hostapp::Menubar()->menus) {
        out << (first ? "" : ",");
        MenuJson(out, *menu);
        first = false;
    }
    out << "],\"tools\":[";
    first = true;
    for (AVTool tool : hostapp::Tools()) {
        out << (first ? "" : ",") << "{\"type\":" << Json(ToolName(tool))
            << ",\"active\":" << Bool(tool == hostapp::ActiveTool()) << "}";
        first = false;
    }
    out << "],\"notifications\":[";
    first = true;
    for (const auto& [selector, count] : hostapp::NotificationCounts()) {
        out << (first ? "" : ",") << "{\"selector\":" << selector << ",\"handlers\":" << count << "}";
        first = false;
    }
    out << "]}\n";
    return out.str();
}

void ButtonsText(std::ostringstream& out, const AVToolBarRec_& bar, int depth) {
    int n = 0;
    for (const AVToolButtonRec_* b : bar.buttons) {
        ++n;
        out << Indent(depth) << n << ". ";
        if (b->separator) {
            out << "(separator)\n";
            continue;
        }
        out << hostapp::ButtonName(*b) << "  bitmap " << hostapp::IconBitmapNumber(b->icon);
        if (b->hasLabel) out << "  label " << Quoted(b->label) << " (priority " << b->labelPriority << ")";
        out << "  tooltip " << Quoted(b->tooltip) << "  enabled " << YesNo(hostapp::ComputeEnabled(b->enabled))
            << "  marked " << YesNo(hostapp::ComputeMarked(b->marked)) << "\n";
        if (b->flyout != nullptr) {
            out << Indent(depth + 1) << "flyout (" << b->flyout->buttons.size() << " buttons):\n";
            ButtonsText(out, *b->flyout, depth + 2);
        }
    }
}

void MenuText(std::ostringstream& out, const AVMenuRec_& menu, int depth) {
    out << Indent(depth) << "menu " << menu.name << " " << Quoted(menu.title) << " (" << menu.items.size()
        << " items)\n";
    int n = 0;
    for (const AVMenuItemRec_* item : menu.items) {
        out << Indent(depth + 1) << ++n << ". " << Quoted(item->title) << " " << item->name;
        if (const int bitmap = hostapp::IconBitmapNumber(item->icon)) out << "  bitmap " << bitmap;
        out << "  enabled " << YesNo(hostapp::ComputeEnabled(item->enabled)) << "  marked "
            << YesNo(hostapp::ComputeMarked(item->marked)) << "\n";
        if (item->submenu != nullptr) MenuText(out, *item->submenu, depth + 2);
    }
}

std::string UiText() {
    std::ostringstream out;
    for (ExtensionID ext : hostapp::LoadedPlugins()) out << "plug-in " << ext->name << " (" << ext->path.string() << ")\n";
    for (const AVToolBarRec_* bar : hostapp::ToolBars()) {
        out << "toolbar " << bar->name << " " << Quoted(bar->title) << " (" << bar->buttons.size() << " buttons";
        if (bar->position)
            out << "; " << (bar->position->inDoc ? "docked in document" : "floating") << " "
                << Quoted(bar->floatingWindowName) << ", dock " << bar->position->dockPosition << ", layout "
                << bar->position->layout;
        out << ")\n";
        ButtonsText(out, *bar, 1);
    }
    for (const AVMenuRec_* menu : hostapp::Menubar()->menus) MenuText(out, *menu, 0);
    for (AVTool tool : hostapp::Tools())
        out << "tool " << ToolName(tool) << (tool == hostapp::ActiveTool() ? " (active)" : "") << "\n";
    for (const auto& [selector, count] : hostapp::NotificationCounts())
        out << "notification " << selector << ": " << count << (count == 1 ? " handler" : " handlers") << "\n";
    return out.str();
}

}  // namespace

void InstallPresenters() {
    hostapp::SetAlertPresenter(PresentAlert);
    win::SetMessageBoxPresenter(PresentMessageBox);
    hostapp::text::SetProgressObserver(PresentProgress);
}

void QueueAnswer(Answer answer) { Answers().push_back(answer); }
int UnusedAnswers() { return static_cast<int>(Answers().size()); }
void ClearAnswers() { Answers().clear(); }

std::string DescribeUi(bool json) { return json ? UiJson() : UiText(); }

namespace {

std::map<PDDoc, unsigned>& SavedGenerations() {
    static std::map<PDDoc, unsigned> generations;
    return generations;
}

}  // namespace

void NoteSaved(PDDoc doc) { SavedGenerations()[doc] = doc->generation; }

bool HasUnsavedWork(PDDoc doc) {
    if (!doc->needsSave) return false;
    const auto saved = SavedGenerations().find(doc);
    return saved == SavedGenerations().end() || saved->second != doc->generation;
}

void ForgetDocument(PDDoc doc) { SavedGenerations().erase(doc); }

}  // namespace cli
