// "select text "PHRASE" [N]", "select rect PAGE x0,y0,x1,y1", "select none":
// selects text in the active document as a user's drag would (pages count
// from 1; the rectangle is in the page's user space), or clears the
// selection, and prints what is selected.
#include <cstdio>

#include "hostapp/cli/doc_errors.h"
#include "hostapp/core/active_view.h"
#include "hostapp/text/text_services.h"
#include "hostapp/view/views.h"
#include "platform/text/utf.h"

namespace {

// One message serves every malformed form of the action, whichever word went wrong.
constexpr const char* kUsage = "select: want 'select text \"PHRASE\" [N]', 'select rect PAGE x0,y0,x1,y1' or 'select none'";

// The phrase is checked as UTF-8 first, so only well-formed text is converted to the UTF-16 that
// the search takes.
std::u16string FromUtf8(const std::string& text) {
    if (!utf::IsUtf8(text)) throw cli::UsageError("select: the phrase is not UTF-8");
    return utf::Utf8ToUtf16(text);
}

// Pages are held from 0 and printed from 1: a selection whose first character lies on page 0 and
// whose last lies on page 2 prints "pages 1-3". A zero count or a missing selection prints
// "nothing selected", and only then are front() and back() left unread.
void Report(size_t chars, AVDoc view) {
    const hostapp::text::TextSelection* selection = hostapp::text::SelectionOf(view);
    if (chars == 0 || selection == nullptr) {
        std::printf("select: nothing selected\n");
    } else {
        std::printf("select: %zu character(s), pages %d-%d\n", chars, selection->chars.front().page + 1,
                    selection->chars.back().page + 1);
    }
    std::fflush(stdout);
}

// Only the fields of the chosen kind are filled; occurrence counts from 1, and page is as
// ParsePageNumber returns it.
struct SelectRequest {
    enum class Kind { None, Text, Rect } kind = Kind::None;
    std::u16string phrase;
    int occurrence = 1;
    int page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

SelectRequest ParseSelect(const std::vector<std::string>& words) {
    if (words.size() < 2) throw cli::UsageError(kUsage);
    SelectRequest r;
    const std::string& how = words[1];
    // "none" followed by any further word falls through to the usage error.
    if (how == "none" && words.size() == 2) {
        r.kind = SelectRequest::Kind::None;
    } else if (how == "text" && (words.size() == 3 || words.size() == 4)) {
        r.kind = SelectRequest::Kind::Text;
        // The count is parsed before the phrase, so a bad N is reported even when the phrase is
        // also bad.
        r.occurrence = words.size() == 4 ? cli::ParseInt(words[3], "occurrence") : 1;
        if (r.occurrence < 1) throw cli::UsageError("select: occurrences count from 1");
        r.phrase = FromUtf8(words[2]);
        if (r.phrase.empty()) throw cli::UsageError("select: the phrase is empty");
    } else if (how == "rect" && words.size() == 4) {
        r.kind = SelectRequest::Kind::Rect;
        r.page = cli::ParsePageNumber(words[2]);
        // This searches for the second comma, starting just past the first. For "1,2,3,4" the
        // first comma is at 1 and the second at 3, giving "1,2" and "3,4". With a single comma, or
        // none, the result is npos and the rectangle is refused.
        const auto comma = words[3].find(',', words[3].find(',') + 1);
        if (comma == std::string::npos) throw cli::UsageError("select: the rectangle is x0,y0,x1,y1");
        cli::ParsePair(words[3].substr(0, comma), r.x0, r.y0, "corner");
        cli::ParsePair(words[3].substr(comma + 1), r.x1, r.y1, "corner");
    } else {
        throw cli::UsageError(kUsage);
    }
    return r;
}

// The parse result is thrown away: only its exceptions matter when a script is checked before it
// runs.
void CheckSelect(const std::vector<std::string>& words) { ParseSelect(words); }

void Select(cli::ScriptContext&, const std::vector<std::string>& words) {
    const SelectRequest r = ParseSelect(words);
    AVDoc view = hostapp::ActiveDocView();
    if (view == nullptr) throw cli::RunError("select: no document is open");
    PDDoc doc = hostapp::view::CheckView(view).doc;
    switch (r.kind) {
        case SelectRequest::Kind::None:
            hostapp::text::ClearSelection(view);
            Report(0, view);
            break;
        case SelectRequest::Kind::Text: {
            // SelectByPhrase returns the number of characters selected; zero means the phrase or
            // that occurrence was not found, and the error quotes the phrase as the user wrote it.
            const size_t n = cli::WithDocErrors("select", [&] { return hostapp::text::SelectByPhrase(view, doc, r.phrase, r.occurrence); });
            if (n == 0)
                throw cli::RunError("select: \"" + words[2] + "\" (occurrence " + std::to_string(r.occurrence) + ") not found");
            Report(n, view);
            break;
        }
        case SelectRequest::Kind::Rect: {
            // A rectangle that catches no text is not an error; Report prints "nothing selected".
            const size_t n = cli::WithDocErrors("select", [&] { return hostapp::text::SelectByRect(view, doc, r.page, r.x0, r.y0, r.x1, r.y1); });
            Report(n, view);
            break;
        }
    }
}

}  // namespace

SCRIBOVA_CLI_ACTION("select",
                    "select text \"PHRASE\" [N] | select rect PAGE x0,y0,x1,y1 | select none  select text as a drag would, or clear the selection",
                    Select, CheckSelect);
