#include "hostapp/pdf/history.h"

#include <algorithm>

#include "hostapp/pdf/content.h"
#include "hostapp/pdf/journal_list.h"
#include "hostapp/pdf/model.h"

namespace hostapp::pdf {
namespace {

// The title MuPDF keeps for an operation no user action claims, and the
// name such a step gets when no pending input explains it.
constexpr const char* kUnnamedStep = "Changes";

std::vector<DocHistory*>& LiveHistories() {
    static auto* live = new std::vector<DocHistory*>;  // never destroyed: documents may close during exit
    return *live;
}

StepLabel& LabelOf() {
    static auto* label = new StepLabel;
    return *label;
}

std::function<void()>& HistoryObserver() {
    static auto* observer = new std::function<void()>;
    return *observer;
}

struct HistoryLimitValues {
    std::size_t steps = kMaxSteps;
    std::size_t bytes = kMaxBytes;
};

HistoryLimitValues& HistoryLimits() {
    static HistoryLimitValues limits;
    return limits;
}

std::uint64_t NextId() {
    static std::uint64_t id = 0;
    return ++id;
}

std::uint64_t& LastActionId() {
    static std::uint64_t id = 0;
    return id;
}

void Notify() {
    if (HistoryObserver()) HistoryObserver()();
}

// "Pen stroke", "Pen stroke ×3", or "Ink ×3" for mixed kinds.
std::string PendingName(const std::vector<std::string>& pending) {
    if (pending.empty()) return kUnnamedStep;
    if (pending.size() == 1) return pending.front();
    const bool same = std::all_of(pending.begin(), pending.end(), [&](const std::string& n) { return n == pending.front(); });
    return (same ? pending.front() : std::string("Ink")) + " \u00d7" + std::to_string(pending.size());
}

void OpenOperation(DocHistory& h, const StepLabel& label) {
    h.open = label;
    h.flagChangesAtOpen = h.doc.flagChanges;
    h.changesInOperation = 0;
    if (h.paused > 0) return;   // the operation open before goes on
    const char* title = label.name.empty() ? kUnnamedStep : label.name.c_str();
    pdf_document* pdoc = h.doc.doc;
    h.operationOpen = TryGuard([&](fz_context* ctx) { pdf_begin_operation(ctx, pdoc, title); });
}

void Clear(DocHistory& h, const std::string& why) {
    pdf_document* pdoc = h.doc.doc;
    TryGuard([&](fz_context* ctx) { pdf_discard_journal(ctx, pdoc->journal); });
    const bool saved = h.CurrentState() == h.savedState;
    h.steps.clear();
    h.applied = 0;
    h.appliedEntries = h.totalEntries = 0;
    h.bytes = 0;
    h.stepObjectsOf = 0;
    h.baseState = NextId();
    if (saved) h.savedState = h.baseState;
    h.clearedBecause = why;
    h.notice = "The changes made to " + h.doc.path.filename().string() + " so far can no longer be undone: " + why + ".";
}

// Drops the oldest steps past the limits (never the newest). When MuPDF's
// entries cannot be dropped (another version), the whole history goes.
void Trim(DocHistory& h) {
    const HistoryLimitValues& limits = HistoryLimits();
    auto over = [&] {
        return h.applied > 0 && h.steps.size() > 1 && (h.steps.size() > limits.steps || h.bytes > limits.bytes);
    };
    fz_context* ctx = Ctx();
    pdf_document* pdoc = h.doc.doc;
    while (over()) {
        const HistoryStep oldest = h.steps.front();
        bool dropped = true;
        for (int i = 0; i < oldest.entries && dropped; ++i) dropped = DropOldestJournalEntry(ctx, pdoc);
        if (!dropped) {
            Clear(h, "the history grew past its limit of " + std::to_string(limits.steps) + " steps or " +
                         std::to_string(limits.bytes >> 20) + " MB, and its oldest step could not be dropped");
            return;
        }
        h.steps.pop_front();
        h.baseState = oldest.id;
        h.bytes -= std::min(h.bytes, oldest.bytes);
        --h.applied;
        h.appliedEntries -= oldest.entries;
        h.totalEntries -= oldest.entries;
        ++h.dropped;
    }
}

// Joins the newest journal entry to the step's one (see JoinNewestJournalEntry).
bool JoinToStep(DocHistory& h, HistoryStep& step) {
    if (step.entries != 1) return false;
    fz_context* ctx = Ctx();
    pdf_document* pdoc = h.doc.doc;
    if (h.stepObjectsOf != step.id) {
        h.stepObjects.clear();
        h.stepObjectsOf = 0;
        if (!JournalEntryObjects(ctx, pdoc, h.appliedEntries - 1, h.stepObjects)) return false;
        h.stepObjectsOf = step.id;
    }
    std::size_t moved = 0;
    if (!JoinNewestJournalEntry(ctx, pdoc, h.stepObjects, moved)) {
        h.stepObjectsOf = 0;
        return false;
    }
    step.bytes += moved;
    h.bytes += moved;
    return true;
}

// A new journal entry came from the operation just ended: a step of its
// own, or part of the step of the same action before it.
void AddEntry(DocHistory& h) {
    h.steps.resize(h.applied);   // MuPDF dropped the undone entries
    h.totalEntries = h.appliedEntries;
    std::size_t bytes = 0;
    pdf_document* pdoc = h.doc.doc;
    const int index = h.appliedEntries;
    bool measured = false;
    TryGuard([&](fz_context* ctx) { measured = JournalEntryBytes(ctx, pdoc, index, bytes); });
    if (!measured) bytes = 0;
    const StepLabel& label = h.open;
    const bool joins = label.action != 0 && !h.steps.empty() && h.steps.back().action == label.action;
    if (joins && JoinToStep(h, h.steps.back())) {
        h.steps.back().id = h.stepObjectsOf = NextId();   // a state of its own
        return;
    }
    if (joins) {
        HistoryStep& step = h.steps.back();
        ++step.entries;
        step.bytes += bytes;
        step.id = NextId();
    } else {
        HistoryStep step;
        step.name = label.name.empty() ? PendingName(h.pendingInput) : label.name;
        step.kind = label.kind;
        step.action = label.action;
        step.id = NextId();
        step.entries = 1;
        step.bytes = bytes;
        h.steps.push_back(std::move(step));
    }
    h.applied = h.steps.size();
    ++h.appliedEntries;
    ++h.totalEntries;
    h.bytes += bytes;
    // Commands and changes no action claims write pooled ink first; a pen
    // stroke may leave other strokes in the pool.
    if (label.kind != StepKind::Gesture) h.pendingInput.clear();
}

// Ends the open operation and records what it did. At the end of a step,
// appearances it left to draw are drawn first, inside it, so that every
// step is whole; an action cut in the middle goes on drawing later (its
// plug-in may still be filling in what is to be drawn).
void EndOperation(DocHistory& h, bool stepEnds = true) {
    PDDocRec_& doc = h.doc;
    if (h.paused > 0) return;
    if (stepEnds && !doc.appearanceQueue.empty()) {
        try {
            SynthesizeAppearances(doc, -1, AppearanceScope::Queued);
        } catch (const sdk::HostError&) {
            // Drawn at the next chance instead (the save draws whatever lacks one).
        }
    }
    if (!h.operationOpen) return;
    h.operationOpen = false;
    int position = -1, total = -1;
    bool repaired = false;
    pdf_document* pdoc = doc.doc;
    const bool ended = TryGuard([&](fz_context* ctx) {
        pdf_end_operation(ctx, pdoc);
        position = pdf_undoredo_state(ctx, pdoc, &total);
        repaired = pdf_was_repaired(ctx, pdoc) != 0;
    });
    if (!ended) {
        Clear(h, "its journal failed (" + LastError() + ")");
    } else if (repaired && !h.repairedAtStart) {
        h.repairedAtStart = true;
        Clear(h, "the document turned out to be damaged and was repaired");
    } else if (position == h.appliedEntries && total == h.totalEntries) {
        if (h.open.kind == StepKind::Gesture && doc.flagChanges != h.flagChangesAtOpen)
            h.pendingInput.push_back(h.open.name);
    } else if (position == h.appliedEntries + 1 && total == position) {
        AddEntry(h);
        Trim(h);
    } else {
        Clear(h, "its journal no longer matched the steps");
    }
}

void EndAndOpen(DocHistory& h, const StepLabel& next) {
    EndOperation(h);
    OpenOperation(h, next);
}

// The host's own records of the document, after its objects went back or
// forth: nothing read from the old state is used again.
void FollowMove(DocHistory& h) {
    PDDocRec_& doc = h.doc;
    ForgetPageTreeMap(doc);
    for (auto& [page, content] : doc.contents) Release(content);
    doc.contents.clear();
    for (PDAnnotRec_* annot : doc.appearanceQueue) annot->needsAppearance = false;
    doc.appearanceQueue.clear();
    MarkChanged(doc);
    ++doc.pageWideChanges;
    doc.needsSave = h.CurrentState() != h.savedState || !h.pendingInput.empty();
}

// One journal entry back (undo) or forth.
bool StepJournal(pdf_document* pdoc, bool undo) {
    return TryGuard([&](fz_context* ctx) {
        if (undo) pdf_undo(ctx, pdoc);
        else pdf_redo(ctx, pdoc);
    });
}

// Moves over the entries of one step. A journal that fails part of the way
// is taken back to where it was: a step is done whole or not at all.
bool MoveOver(DocHistory& h, const HistoryStep& step, bool undo) {
    pdf_document* pdoc = h.doc.doc;
    int done = 0;
    while (done < step.entries && StepJournal(pdoc, undo)) ++done;
    if (done == step.entries) return true;
    const std::string why = LastError();
    bool restored = true;
    for (int i = 0; i < done && restored; ++i) restored = StepJournal(pdoc, !undo);
    Clear(h, "\"" + step.name + "\" could not be " + (undo ? "undone" : "redone") + " (" + why + ")" +
                 (restored ? "" : ", and the document may now hold part of it"));
    if (!restored) {
        FollowMove(h);
        h.doc.needsSave = true;
    }
    return false;
}

// The label the operation open before gets again after a step boundary of
// its own: its later changes are no part of the step before.
StepLabel Continued(const StepLabel& label) {
    StepLabel next = label;
    next.action = ++LastActionId();
    return next;
}

MoveResult Move(PDDocRec_& doc, std::string& name, bool undo) {
    DocHistory* h = doc.history.get();
    if (h == nullptr) return MoveResult::Nothing;
    const StepLabel label = Continued(h->open);
    EndOperation(*h);
    MoveResult result = MoveResult::Nothing;
    const bool possible = undo ? h->applied > 0 : h->applied < h->steps.size();
    if (possible) {
        const HistoryStep step = h->steps[undo ? h->applied - 1 : h->applied];
        name = step.name;
        if (!MoveOver(*h, step, undo)) {
            result = MoveResult::Failed;
        } else {
            if (undo) {
                --h->applied;
                h->appliedEntries -= step.entries;
            } else {
                ++h->applied;
                h->appliedEntries += step.entries;
            }
            FollowMove(*h);
            result = MoveResult::Moved;
        }
    }
    OpenOperation(*h, label);
    Notify();
    return result;
}

}  // namespace

DocHistory::DocHistory(PDDocRec_& d) : doc(d) { LiveHistories().push_back(this); }

DocHistory::~DocHistory() { std::erase(LiveHistories(), this); }

void StartHistory(PDDocRec_& doc) {
    auto h = std::make_unique<DocHistory>(doc);
    pdf_document* pdoc = doc.doc;
    bool repaired = false;
    int firstNew = 0;
    TryGuard([&](fz_context* ctx) {
        pdf_enable_journal(ctx, pdoc);
        repaired = pdf_was_repaired(ctx, pdoc) != 0;
        firstNew = pdf_xref_len(ctx, pdoc);
    });
    h->repairedAtStart = repaired || doc.repaired;
    h->firstNewObject = firstNew;
    h->baseState = h->savedState = NextId();
    OpenOperation(*h, LabelOf());
    doc.history = std::move(h);
    Notify();
}

std::uint64_t NewActionId() { return ++LastActionId(); }

void BeginSteps(const StepLabel& given) {
    StepLabel label = given;
    if (label.action == 0) label.action = NewActionId();
    LabelOf() = label;
    for (DocHistory* h : std::vector<DocHistory*>(LiveHistories())) EndAndOpen(*h, label);
    Notify();
}

void NoteChange(PDDocRec_& doc) {
    DocHistory* h = doc.history.get();
    if (h == nullptr || !h->operationOpen || ++h->changesInOperation < kChangesPerEntry) return;
    const StepLabel label = h->open;
    EndOperation(*h, false);
    OpenOperation(*h, label);
}

void EndSteps() { BeginSteps(StepLabel{}); }

const StepLabel& LabelInForce() { return LabelOf(); }

void CloseStepForSave(PDDocRec_& doc) {
    if (DocHistory* h = doc.history.get()) {
        EndAndOpen(*h, Continued(h->open));
        Notify();
    }
    const JournalPause outside(doc);
    SynthesizeAppearances(doc, 0, AppearanceScope::QueuedAndNew);
}

MoveResult Undo(PDDocRec_& doc, std::string& step) { return Move(doc, step, true); }
MoveResult Redo(PDDocRec_& doc, std::string& step) { return Move(doc, step, false); }

bool HasPendingInput(const PDDocRec_& doc) { return doc.history != nullptr && !doc.history->pendingInput.empty(); }

bool CanUndo(const PDDocRec_& doc) {
    return doc.history != nullptr && (doc.history->applied > 0 || !doc.history->pendingInput.empty());
}

bool CanRedo(const PDDocRec_& doc) {
    const DocHistory* h = doc.history.get();
    return h != nullptr && h->applied < h->steps.size() && h->pendingInput.empty();
}

std::string UndoName(const PDDocRec_& doc) {
    const DocHistory* h = doc.history.get();
    if (h == nullptr) return {};
    if (!h->pendingInput.empty()) return PendingName(h->pendingInput);
    return h->applied > 0 ? h->steps[h->applied - 1].name : std::string();
}

std::string RedoName(const PDDocRec_& doc) {
    return CanRedo(doc) ? doc.history->steps[doc.history->applied].name : std::string();
}

std::string WhyNoUndo(const PDDocRec_& doc) {
    const DocHistory* h = doc.history.get();
    if (h == nullptr || CanUndo(doc)) return {};
    if (!h->clearedBecause.empty()) return "the history was cleared: " + h->clearedBecause;
    if (h->dropped > 0)
        return "older changes were dropped (the history keeps " + std::to_string(HistoryLimits().steps) + " steps and " +
               std::to_string(HistoryLimits().bytes >> 20) + " MB)";
    return {};
}

HistorySummary SummarizeHistory(const PDDocRec_& doc) {
    HistorySummary summary;
    const DocHistory* h = doc.history.get();
    if (h == nullptr) return summary;
    for (const HistoryStep& step : h->steps) summary.steps.push_back(step.name);
    summary.applied = h->applied;
    if (h->savedState == h->baseState) summary.saved = 0;
    for (std::size_t i = 0; i < h->steps.size(); ++i)
        if (h->steps[i].id == h->savedState) summary.saved = static_cast<long>(i) + 1;
    if (!h->pendingInput.empty()) summary.pending = PendingName(h->pendingInput);
    summary.dropped = h->dropped;
    summary.bytes = h->bytes;
    summary.clearedBecause = h->clearedBecause;
    return summary;
}

void NoteSaved(PDDocRec_& doc) {
    if (DocHistory* h = doc.history.get()) h->savedState = h->CurrentState();
}

std::string TakeHistoryNotice(PDDocRec_& doc) {
    if (doc.history == nullptr) return {};
    std::string notice;
    notice.swap(doc.history->notice);
    return notice;
}

void SetHistoryObserver(std::function<void()> observer) { HistoryObserver() = std::move(observer); }

void SetHistoryLimits(std::size_t steps, std::size_t bytes) {
    HistoryLimits().steps = steps > 0 ? steps : kMaxSteps;
    HistoryLimits().bytes = bytes > 0 ? bytes : kMaxBytes;
}

JournalPause::JournalPause(PDDocRec_& doc) : doc_(doc), journal_(doc.doc->journal) {
    doc_.doc->journal = nullptr;
    if (doc_.history != nullptr) ++doc_.history->paused;
}

JournalPause::~JournalPause() {
    doc_.doc->journal = journal_;
    if (doc_.history != nullptr) --doc_.history->paused;
}

}  // namespace hostapp::pdf
