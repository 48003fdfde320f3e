/*
 * Builds the Edit menu and the Edit toolbar, whose Undo and Redo entries call back into this file,
 * and keeps their titles and tooltips in step with the active document's history. Every move
 * starts from the active view, which must be found among the live views, and is refused during a
 * user action or a modal state. A move anchors each view of the document to its page, moves the
 * history, puts the views back and then renames the entries. The history observer also renames
 * them after any other change.
 */
#include "hostapp/core/edit_commands.h"

#include <algorithm>
#include <vector>

#include "hostapp/core/active_view.h"
#include "hostapp/core/alerts.h"
#include "hostapp/core/atoms.h"
#include "hostapp/core/extension_callbacks.h"
#include "hostapp/core/ui.h"
#include "hostapp/core/user_action.h"
#include "hostapp/pdf/model.h"
#include "hostapp/text/text_services.h"
#include "hostapp/view/views.h"

namespace hostapp {
namespace {

struct EditItems {
    AVMenuItem undoItem = nullptr, redoItem = nullptr;
    AVToolButton undoButton = nullptr, redoButton = nullptr;
};

EditItems& EditItemRecords() {
    static EditItems items;
    return items;
}

PDDoc ActiveDocumentOrNull() {
    AVDoc view = ActiveDocView();
    if (view == nullptr) return nullptr;
    // The active view is dereferenced only after it is found among the live views, and its
    // document must still be open.
    for (AVDoc v : view::DocViews())
        if (v == view) {
            PDDoc doc = view::CheckView(view).doc;
            return pdf::IsOpenDocument(doc) ? doc : nullptr;
        }
    return nullptr;
}

// No move while a user action is running or an alert, message box or modal dialog is up.
bool HistoryMayMove() { return !UserActionInProgress() && !IsModal(); }

ASBool UndoEnabled(void*) {
    PDDoc doc = ActiveDocumentOrNull();
    return doc != nullptr && HistoryMayMove() && pdf::CanUndo(*doc);
}

ASBool RedoEnabled(void*) {
    PDDoc doc = ActiveDocumentOrNull();
    return doc != nullptr && HistoryMayMove() && pdf::CanRedo(*doc);
}

void UndoPressed(void*) { UndoActiveDocument(); }
void RedoPressed(void*) { RedoActiveDocument(); }

// Made with a null owner, so the callback belongs to no extension.
HostProc HostProcOf(ASGenericProc proc) { return HostProc{CreateCallback(nullptr, proc), nullptr}; }

AVMenuItem EditItem(AVMenu menu, const char* name, ASGenericProc execute, ASGenericProc enabled) {
    AVMenuItem item = NewMenuItem(name, name, nullptr, 0, 0, nullptr, nullptr);
    item->execute = HostProcOf(execute);
    item->enabled = HostProcOf(enabled);
    AddMenuItem(menu, item, 9999);
    return item;
}

AVToolButton EditButton(AVToolBar toolbar, const char* name, ASGenericProc execute, ASGenericProc enabled) {
    // No label (a host before version 10 has none): front ends show the name.
    AVToolButton button = NewToolButton(InternAtom(name), nullptr, false, false);
    button->execute = HostProcOf(execute);
    button->enabled = HostProcOf(enabled);
    AddToolButton(toolbar, button, false, nullptr);
    return button;
}

// The item's title and the button's tooltip for a step ("Undo Pen stroke"),
// or for none ("Undo"; "Nothing to undo", with why when the history knows).
void NameEditItems(AVMenuItem item, AVToolButton button, const char* verb, const std::string& step, const std::string& why) {
    // With the verb Undo and the step Pen stroke, both the title and the tooltip read Undo Pen
    // stroke. With an empty step and the reason history cleared, the title is Undo and the tooltip
    // is Nothing to undo: history cleared.
    const std::string title = step.empty() ? std::string(verb) : std::string(verb) + " " + step;
    // Compared as strings, so the verb need not be the kUndoName pointer itself.
    std::string nothing = std::string("Nothing to ") + (verb == std::string(kUndoName) ? "undo" : "redo");
    if (!why.empty()) nothing += ": " + why;
    item->title = title;
    button->tooltip = step.empty() ? nothing : title;
}

// Where each view of a document stands, to be found again after its pages changed.
struct ViewAnchor {
    AVPageView pageView;
    PDPage page;   // the page it showed
    int number;
};

std::vector<ViewAnchor> AnchorViews(PDDoc doc) {
    std::vector<ViewAnchor> anchors;
    for (AVDoc v : view::DocViews()) {
        AVDocRec_& rec = view::CheckView(v);
        if (rec.doc != doc) continue;
        AVPageViewRec_& pv = *rec.pageView;
        // Keeps the page object as well as its number, so the page can be found again after the
        // move relocates or removes it.
        anchors.push_back({&pv, pdf::WrapPage(*doc, pdf::PageObject(*doc, pv.page)), pv.page});
    }
    return anchors;
}

// After an undo or redo: each view shows the page it showed (wherever it is
// now), or the one now in its place (the last, when there are fewer).
void FollowDocument(PDDoc doc, const std::vector<ViewAnchor>& anchors, int pagesBefore) {
    const int count = pdf::PageCount(*doc);
    for (const ViewAnchor& a : anchors) {
        const int now = pdf::PageNumber(*a.page);
        // A page that is gone falls back to its old number, clamped to the last page: index 5 in a
        // document now of 3 pages gives index 2.
        const int target = now >= 0 ? now : std::min(a.number, count - 1);
        view::ShowPage(a.pageView, target);
        view::Invalidate(a.pageView, nullptr);
        if (count != pagesBefore) text::ClearSelection(a.pageView->owner);
    }
}

HistoryMove MoveActiveDocument(bool undo) {
    HistoryMove move;
    PDDoc doc = ActiveDocumentOrNull();
    if (doc == nullptr) {
        move.why = "no document is open";
        return move;
    }
    if (!HistoryMayMove()) {
        move.why = "a command is still running";
        return move;
    }
    // Comes before the anchors and the page count are taken, so both include that input.
    RequestPendingInput(doc);
    const std::vector<ViewAnchor> anchors = AnchorViews(doc);
    const int pagesBefore = pdf::PageCount(*doc);
    move.result = undo ? pdf::Undo(*doc, move.step) : pdf::Redo(*doc, move.step);
    if (move.result != pdf::MoveResult::Nothing) FollowDocument(doc, anchors, pagesBefore);
    // Only an undo asks why nothing moved; a redo leaves why empty.
    if (move.result == pdf::MoveResult::Nothing && undo) move.why = pdf::WhyNoUndo(*doc);
    ShowHistoryNotices();
    // Renamed after the move, so the entries name the next step.
    RefreshEditCommands();
    return move;
}

}  // namespace

void AddEditCommands() {
    AVMenu menu = NewMenu("Edit", "Edit", nullptr);
    menu->onMenubar = true;
    auto& menus = Menubar()->menus;
    menus.insert(menus.begin(), menu);
    EditItems& items = EditItemRecords();
    // The handlers are stored as generic procedures and are called back through Invoke with their
    // real types.
    items.undoItem = EditItem(menu, kUndoName, reinterpret_cast<ASGenericProc>(&UndoPressed),
                              reinterpret_cast<ASGenericProc>(&UndoEnabled));
    items.redoItem = EditItem(menu, kRedoName, reinterpret_cast<ASGenericProc>(&RedoPressed),
                              reinterpret_cast<ASGenericProc>(&RedoEnabled));
    AVToolBar toolbar = NewToolBar("Edit", "Edit");
    toolbar->alsoInMenus = true;   // a narrow front end may leave it to the menu
    items.undoButton = EditButton(toolbar, kUndoName, reinterpret_cast<ASGenericProc>(&UndoPressed),
                                  reinterpret_cast<ASGenericProc>(&UndoEnabled));
    items.redoButton = EditButton(toolbar, kRedoName, reinterpret_cast<ASGenericProc>(&RedoPressed),
                                  reinterpret_cast<ASGenericProc>(&RedoEnabled));
    // Any history change, not only these moves, renames the entries.
    pdf::SetHistoryObserver(&RefreshEditCommands);
    RefreshEditCommands();
}

void RefreshEditCommands() {
    const EditItems& items = EditItemRecords();
    // Does nothing until AddEditCommands has made the entries, so SetActiveDocView may call it
    // earlier.
    if (items.undoItem == nullptr) return;
    PDDoc doc = ActiveDocumentOrNull();
    const std::string undo = doc != nullptr ? pdf::UndoName(*doc) : std::string();
    const std::string redo = doc != nullptr ? pdf::RedoName(*doc) : std::string();
    NameEditItems(items.undoItem, items.undoButton, kUndoName, undo, doc != nullptr ? pdf::WhyNoUndo(*doc) : std::string());
    // Redo passes no reason, so when greyed its tooltip is just Nothing to redo.
    NameEditItems(items.redoItem, items.redoButton, kRedoName, redo, {});
}

HistoryMove UndoActiveDocument() { return MoveActiveDocument(true); }
HistoryMove RedoActiveDocument() { return MoveActiveDocument(false); }

}  // namespace hostapp
