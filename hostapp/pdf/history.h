// Each open document's undo history, over MuPDF's journal.
//
// A MuPDF operation is open on every document from the moment it opens. The
// host ends it and opens the next at the edges of user actions (BeginSteps,
// EndSteps), so that everything that changes a document between two edges,
// whoever makes the change (a plug-in through the host's tables, the host
// drawing appearances), lands in the journal as the same action's. The
// entries of one action form one step, named for it: a pen gesture's
// pointer events arrive one by one, each an entry; and a long action is cut
// into entries of a few hundred changes, as MuPDF 1.21 looks through every
// object an entry holds on each change it records (a search making 100 000
// highlights would take hours in one entry). Each entry is joined to the
// step's first as it ends, keeping each object's state from before the
// step only once. Undo and Redo move through the steps; the host's own
// records of the document (page map, content cache, appearance queue,
// needs-save flag) follow.
//
// A gesture that changed nothing but set the needs-save flag left its ink in
// the plug-in's pool: it is pending input, named like the gesture, and the
// changes that next arrive outside any action (the pool written when the
// front end asks) are named after it.
//
// Limits: the newest kMaxSteps steps, and no more than kMaxBytes of journal
// (the newest step is always kept); older steps are dropped. What the
// journal cannot take back (a repair after the document opened, an undo
// that failed) clears the history, and the front end is told why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "hostapp/pdf/engine.h"

struct PDDocRec_;

namespace hostapp::pdf {

inline constexpr std::size_t kMaxSteps = 100;
inline constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

enum class StepKind {
    Other,     // changes no user action claims (a pool written on a view change)
    Gesture,   // a pen stroke or eraser trail
    Command,   // a button, menu item or batch command
};

// What the operation open on the documents belongs to.
struct StepLabel {
    std::string name;             // empty for Other
    StepKind kind = StepKind::Other;
    std::uint64_t action = 0;     // which user action (its entries join); 0: a new one
};

// An id for a user action that spans several calls (a pen gesture's events).
std::uint64_t NewActionId();

// Changes recorded in one journal entry before it is cut.
inline constexpr int kChangesPerEntry = 256;

struct HistoryStep {
    std::string name;
    StepKind kind = StepKind::Other;
    std::uint64_t action = 0;
    std::uint64_t id = 0;         // never reused within a run
    int entries = 0;              // journal entries it is made of
    std::size_t bytes = 0;        // journal memory when it was made (estimated)
};

class DocHistory {
public:
    explicit DocHistory(PDDocRec_& doc);
    ~DocHistory();
    DocHistory(const DocHistory&) = delete;
    DocHistory& operator=(const DocHistory&) = delete;

    PDDocRec_& doc;
    std::deque<HistoryStep> steps;     // oldest first
    std::size_t applied = 0;           // steps in force; the rest are undone
    int appliedEntries = 0, totalEntries = 0;
    StepLabel open;                    // the label of the operation open now
    bool operationOpen = false;
    int changesInOperation = 0;
    int paused = 0;                    // JournalPause objects alive: the history stands still
    // The objects the newest step's journal entry holds, while it is known
    // (for joining the next entry of the same action to it).
    std::unordered_set<int> stepObjects;
    std::uint64_t stepObjectsOf = 0;   // the step's id; 0: not known
    unsigned flagChangesAtOpen = 0;
    std::vector<std::string> pendingInput;
    std::uint64_t baseState = 0;       // the state before the oldest step
    std::uint64_t savedState = 0;      // the state the document's file holds
    std::size_t bytes = 0;
    std::size_t dropped = 0;           // older steps dropped to keep within the limits
    bool trimmable = false;            // MuPDF's entries can be measured and dropped
    bool repairedAtStart = false;
    int firstNewObject = 0;            // objects numbered from here on were made since the document opened
    std::string clearedBecause;        // why the history was cleared, if it was
    std::string notice;                // what the user is still to be told

    std::uint64_t CurrentState() const { return applied > 0 ? steps[applied - 1].id : baseState; }
};

// Starts a document's history: called once the document is open and mended.
// The document's first operation opens under the label in force.
void StartHistory(PDDocRec_& doc);

// The edges of a user action: every document's open step ends (becoming a
// step when it changed the document) and the next opens under label. Inside
// an action, documents that open get the action's label.
void BeginSteps(const StepLabel& label);
void EndSteps();
const StepLabel& LabelInForce();

// A change was made to the document (MarkChanged): a long action's entry
// is cut every kChangesPerEntry changes.
void NoteChange(PDDocRec_& doc);

// Before a save: the open step ends (what was done up to the save is a
// step of its own) and the next opens under the same label; then every
// annotation made since the document opened that still has no appearance
// gets one, outside the history (it belongs to the annotation whatever is
// undone).
void CloseStepForSave(PDDocRec_& doc);

enum class MoveResult { Moved, Nothing, Failed };
// Undoes (redoes) the newest step in force (the oldest undone). step gets
// its name. Failed: the journal refused; the history is cleared, the
// document kept as it is and a notice left. Moved steps leave the page
// map, content cache and appearance queue reset and the needs-save flag
// saying whether the document differs from its file.
MoveResult Undo(PDDocRec_& doc, std::string& step);
MoveResult Redo(PDDocRec_& doc, std::string& step);

bool CanUndo(const PDDocRec_& doc);
bool CanRedo(const PDDocRec_& doc);
// The name of the step Undo (Redo) would move over; empty when none.
std::string UndoName(const PDDocRec_& doc);
std::string RedoName(const PDDocRec_& doc);
// Why there is nothing (more) to undo, when the history knows: older steps
// dropped, or the history cleared.
std::string WhyNoUndo(const PDDocRec_& doc);
bool HasPendingInput(const PDDocRec_& doc);

// A document's history as the user may see it.
struct HistorySummary {
    std::vector<std::string> steps;   // names, oldest first
    std::size_t applied = 0;          // of which in force (the rest are undone)
    long saved = -1;                  // the number of steps in force when the file holds the
                                      // document (0: before the first); -1: no state listed
    std::string pending;              // pending input, named ("Pen stroke ×2"); empty when none
    std::size_t dropped = 0;
    std::size_t bytes = 0;            // journal memory (estimated)
    std::string clearedBecause;
};
HistorySummary SummarizeHistory(const PDDocRec_& doc);

// The document's file now holds its current state.
void NoteSaved(PDDocRec_& doc);
// What the user is still to be told about a document's history (cleared,
// a step that could not be undone); empty when nothing. Taken once.
std::string TakeHistoryNotice(PDDocRec_& doc);

// Called after any history changed (a step, an undo, a document opened or
// closed): front ends rename their Undo and Redo.
void SetHistoryObserver(std::function<void()> observer);

// For tests and benchmarks: other limits than kMaxSteps and kMaxBytes
// (zero: the defaults).
void SetHistoryLimits(std::size_t steps, std::size_t bytes);

// Changes made while this lives are no part of any step: they stay
// whatever is undone (an appearance drawn for an annotation from the file,
// objects MuPDF makes while it writes the file).
class JournalPause {
public:
    explicit JournalPause(PDDocRec_& doc);
    ~JournalPause();
    JournalPause(const JournalPause&) = delete;
    JournalPause& operator=(const JournalPause&) = delete;

private:
    PDDocRec_& doc_;
    pdf_journal* journal_;
};

}  // namespace hostapp::pdf
