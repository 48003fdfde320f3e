#include "hostapp/cli/front_end.h"

#include <cstdio>
#include <deque>
#include <map>
#include <optional>

#include "hostapp/core/alerts.h"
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

}  // namespace

void InstallPresenters() {
    hostapp::SetAlertPresenter(PresentAlert);
    win::SetMessageBoxPresenter(PresentMessageBox);
    hostapp::text::SetProgressObserver(PresentProgress);
}

void QueueAnswer(Answer answer) { Answers().push_back(answer); }
int UnusedAnswers() { return static_cast<int>(Answers().size()); }
void ClearAnswers() { Answers().clear(); }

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
