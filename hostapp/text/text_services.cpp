/*
 * Serves three things over open documents: page word lists loaded through MuPDF, one text
 * selection per document view, and a process-wide progress monitor with a cancel flag. Each select
 * function loads a page's words (or every page's), gathers character references in reading order,
 * picks an inclusive index range and passes it to Select. Select stores line-stretched quads or
 * clears the view's selection. Selections live in a map keyed by view and are dropped when the
 * view announces it will close. A progress operation runs from BeginProgress to EndProgress, and
 * SIGINT is caught only between the two.
 */
#include "hostapp/text/text_services.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

#include "hostapp/core/extension_callbacks.h"
#include "hostapp/core/notifications.h"
#include "hostapp/pdf/model.h"
#include "sdk/except.h"

namespace hostapp::text {

PageText LoadPageText(PDDoc doc, ASInt32 pageNum) {
    PDDocRec_& rec = pdf::CheckDoc(doc);
    return ExtractPageText(pdf::Ctx(), rec.doc, pdf::PageObject(rec, pageNum));
}

// ---- Selection -------------------------------------------------------------

namespace {

std::map<AVDoc, TextSelection>& Selections() {
    static std::map<AVDoc, TextSelection> selections;
    return selections;
}

// A view's selection goes with the view.
void ForgetSelectionOnClose(AVDoc view, void*) { Selections().erase(view); }

// Registers the close listener only when the first selection is stored, so each close brings one
// erase however many selections were set.
void WatchViewsClosing() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    ASCallback proc = CreateCallback(nullptr, ToGenericProc(&ForgetSelectionOnClose));
    RegisterNotification(kNotifyAVDocWillClose, nullptr, proc, nullptr);
}

// Points into a PageText held by the caller, so a CharRef is valid only while that text lives;
// this is why Select copies quads out instead of keeping these.
struct CharRef {
    ASInt32 page;
    const TextWord* word;
    const TextChar* ch;
};

double CentreH(const Quad& q) { return (FixedToFloat(q[0].h) + FixedToFloat(q[1].h) + FixedToFloat(q[2].h) + FixedToFloat(q[3].h)) / 4; }
double CentreV(const Quad& q) { return (FixedToFloat(q[0].v) + FixedToFloat(q[1].v) + FixedToFloat(q[2].v) + FixedToFloat(q[3].v)) / 4; }

// Selects chars[first..last] inclusive, clipped to the list's end. Callers pass first 1 and last 0
// as the empty range, which stores nothing and clears any earlier selection.
size_t Select(AVDoc view, const std::vector<CharRef>& chars, size_t first, size_t last) {
    TextSelection selection;
    for (size_t i = first; i <= last && i < chars.size(); ++i)
        selection.chars.push_back(SelectedChar{chars[i].page, chars[i].word->LineQuad(*chars[i].ch)});
    const size_t n = selection.chars.size();
    if (n == 0) {
        ClearSelection(view);
    } else {
        SetSelection(view, std::move(selection));
    }
    return n;
}

}  // namespace

const TextSelection* SelectionOf(AVDoc view) {
    auto it = Selections().find(view);
    return it == Selections().end() ? nullptr : &it->second;
}

void SetSelection(AVDoc view, TextSelection selection) {
    WatchViewsClosing();
    Selections()[view] = std::move(selection);
}

bool ClearSelection(AVDoc view) { return Selections().erase(view) > 0; }

size_t SelectByRect(AVDoc view, PDDoc doc, ASInt32 page, double x0, double y0, double x1, double y1) {
    const PageText text = LoadPageText(doc, page);
    const double left = std::min(x0, x1), right = std::max(x0, x1);
    const double bottom = std::min(y0, y1), top = std::max(y0, y1);
    std::vector<CharRef> chars;
    // first stays SIZE_MAX until a centre falls inside. Characters between first and last are
    // selected even when their own centres lie outside: centres inside at 3 and 7 select 3 through
    // 7.
    size_t first = SIZE_MAX, last = 0;
    for (const TextWord& word : text.words) {
        for (const TextChar& ch : word.chars) {
            const Quad quad = word.UserQuad(ch);
            const double h = CentreH(quad), v = CentreV(quad);
            if (h >= left && h <= right && v >= bottom && v <= top) {
                if (first == SIZE_MAX) first = chars.size();
                last = chars.size();
            }
            chars.push_back(CharRef{page, &word, &ch});
        }
    }
    if (first == SIZE_MAX) return Select(view, chars, 1, 0);
    return Select(view, chars, first, last);
}

size_t SelectByDrag(AVDoc view, PDDoc doc, ASInt32 page, double ax, double ay, double bx, double by) {
    const PageText text = LoadPageText(doc, page);
    std::vector<CharRef> chars;
    size_t nearA = 0, nearB = 0;
    double bestA = HUGE_VAL, bestB = HUGE_VAL;
    for (const TextWord& word : text.words) {
        for (const TextChar& ch : word.chars) {
            const Quad quad = word.UserQuad(ch);
            const double h = CentreH(quad), v = CentreV(quad);
            const double da = std::hypot(h - ax, v - ay), db = std::hypot(h - bx, v - by);
            // Strict < keeps the earliest character on ties, so two equally near characters
            // resolve to the one read first.
            if (da < bestA) bestA = da, nearA = chars.size();
            if (db < bestB) bestB = db, nearB = chars.size();
            chars.push_back(CharRef{page, &word, &ch});
        }
    }
    if (chars.empty()) return Select(view, chars, 1, 0);
    // Ordering the two ends lets a drag upward or backward select the same span as the reverse
    // drag.
    return Select(view, chars, std::min(nearA, nearB), std::max(nearA, nearB));
}

size_t SelectByPhrase(AVDoc view, PDDoc doc, const std::u16string& phrase, int occurrence) {
    if (phrase.empty() || occurrence < 1) return Select(view, {}, 1, 0);
    const ASInt32 pages = pdf::PageCount(pdf::CheckDoc(doc));
    std::vector<PageText> texts;
    // Reserved to the page count so this list never regrows while chars refers to the words of
    // earlier pages.
    texts.reserve(static_cast<size_t>(pages));
    // The document's text as one string; each unit knows its character
    // (separators know none).
    std::u16string all;
    std::vector<long> charOf;   // index into chars, or -1
    std::vector<CharRef> chars;
    // Adds one space unless the text is empty or already ends in one, so there is no leading space
    // and word, line and page ends falling together still give a single space.
    auto appendSeparator = [&] {
        if (!all.empty() && all.back() != u' ') {
            all.push_back(u' ');
            charOf.push_back(-1);
        }
    };
    for (ASInt32 p = 0; p < pages; ++p) {
        texts.push_back(LoadPageText(doc, p));
        for (const TextWord& word : texts.back().words) {
            size_t unit = 0;
            for (const TextChar& ch : word.chars) {
                // A character has byteLength/2 UTF-16 units (1 or 2); the text-size bound stops
                // the count from running past the word's text.
                const size_t units = static_cast<size_t>(ch.byteLength / 2);
                for (size_t k = 0; k < units && unit < word.text.size(); ++k, ++unit) {
                    all.push_back(word.text[unit]);
                    charOf.push_back(static_cast<long>(chars.size()));
                }
                chars.push_back(CharRef{p, &word, &ch});
            }
            // A word with neither flag runs straight into the next word, with no space between
            // them.
            if (word.attrs & (kWordHasSpaceAfter | kWordLastOnLine)) appendSeparator();
        }
        appendSeparator();
    }
    size_t at = 0;
    // n counts matches, and the search resumes one unit past each match's start, so overlapping
    // matches count: "aa" in "aaa" is found at 0, then at 1. The phrase is compared exactly, case
    // included.
    for (int n = 1;; ++n, ++at) {
        at = all.find(phrase, at);
        if (at == std::u16string::npos) return Select(view, chars, 1, 0);
        if (n == occurrence) break;
    }
    long first = -1, last = -1;
    // Maps the matched units back to characters, skipping separators; a phrase of spaces alone
    // maps to none and clears the selection.
    for (size_t i = at; i < at + phrase.size(); ++i) {
        if (charOf[i] < 0) continue;
        if (first < 0) first = charOf[i];
        last = charOf[i];
    }
    if (first < 0) return Select(view, chars, 1, 0);
    return Select(view, chars, static_cast<size_t>(first), static_cast<size_t>(last));
}

// ---- Progress and cancel -------------------------------------------------

namespace {

ProgressState& State() {
    static ProgressState state;
    return state;
}

// Set from a signal handler and from other threads (the browser's Cancel).
std::atomic<int> gCancelled{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
struct sigaction gPreviousInterrupt;
bool gInterruptInstalled = false;
// The last percentage drawn; -1 makes the first draw after BeginProgress happen whatever the
// value.
int gDrawnPercent = -1;
ASInt32 gInterruptAt = -1;

void OnInterrupt(int) { gCancelled = 1; }

// Ctrl-C asks the running operation to stop instead of ending the host, so
// that what it did so far can still be saved.
void CatchInterrupt() {
    if (gInterruptInstalled) return;
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGINT, &action, &gPreviousInterrupt) == 0) gInterruptInstalled = true;
}

void ReleaseInterrupt() {
    if (!gInterruptInstalled) return;
    sigaction(SIGINT, &gPreviousInterrupt, nullptr);
    gInterruptInstalled = false;
}

bool DrawsProgress() { return isatty(STDERR_FILENO) == 1; }

ProgressObserver& Observer() {
    static ProgressObserver observer;
    return observer;
}

// The observer hears every call, drawn or not. The terminal bar is drawn only while active, with
// text, on a terminal, and only when the whole percentage changed unless forced.
void DrawProgress(bool force) {
    const ProgressState& s = State();
    if (Observer()) Observer()(s);
    if (!s.active || s.text.empty() || !DrawsProgress()) return;
    // Example: value 37 of duration 200 gives 18 (18.5 truncated); values outside 0..duration are
    // clamped, and a zero duration shows 0.
    const int percent = s.duration > 0 ? static_cast<int>(100.0 * std::clamp(s.value, 0, s.duration) / s.duration) : 0;
    if (!force && percent == gDrawnPercent) return;
    gDrawnPercent = percent;
    constexpr int kWidth = 30;
    const int filled = percent * kWidth / 100;
    // At 18 percent, 18*30/100 = 5 of the 30 cells fill. The carriage return and ESC [K clear the
    // line, %.*s takes that many hashes and %*s pads the rest with spaces.
    std::fprintf(stderr, "\r\033[K%s [%.*s%*s] %3d%%", s.text.c_str(), filled, "##############################",
                 kWidth - filled, "", percent);
    std::fflush(stderr);
}

}  // namespace

const ProgressState& Progress() { return State(); }

void BeginProgress() {
    State() = ProgressState{};
    State().active = true;
    gCancelled = 0;
    gDrawnPercent = -1;
    CatchInterrupt();   // the bar appears once the operation has its text
    if (Observer()) Observer()(State());
}

void EndProgress() {
    if (State().active && DrawsProgress()) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
    // A cancel is reported only for an operation that was active, so a stray EndProgress never
    // reports one.
    State().cancelled = State().active && gCancelled != 0;
    State().active = false;
    ReleaseInterrupt();
    if (Observer()) Observer()(State());
}

void SetProgressObserver(ProgressObserver observer) { Observer() = std::move(observer); }

void SetProgressDuration(ASInt32 duration) {
    State().duration = duration;
    DrawProgress(false);
}

void SetProgressValue(ASInt32 value) {
    State().value = value;
    DrawProgress(false);
    // Tests that the handler is installed because SIGINT without it takes its default action and
    // ends the process; disarming before raising makes it fire once.
    if (gInterruptAt >= 0 && State().active && gInterruptInstalled && value >= gInterruptAt) {
        gInterruptAt = -1;
        std::raise(SIGINT);
    }
}

void SetProgressText(const std::string& text) {
    State().text = text;
    DrawProgress(true);
}

bool CancelRequested() { return gCancelled != 0; }

void RequestCancel() { gCancelled = 1; }

void InterruptAtProgress(ASInt32 value) { gInterruptAt = value; }

}  // namespace hostapp::text
