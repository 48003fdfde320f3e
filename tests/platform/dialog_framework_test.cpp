// The dialog framework on its own: templates, controls driven by user actions,
// radio groups, data exchange, property sheets, the common dialogs, the modal
// state and the state description front ends read.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/win/msgbox.h"

namespace {

// Returns an empty template on failure, so the test keeps running and the parser's error message
// shows up through EXPECT_TRUE instead of an exception from value().
ui::DialogTemplate Parse(const std::string& text) {
    std::string error;
    std::optional<ui::DialogTemplate> t = ui::ParseDialogTemplate(text, error);
    EXPECT_TRUE(t.has_value()) << error;
    return t.value_or(ui::DialogTemplate{});
}

// A scripted user: each time a dialog opens, the next step runs against it
// (a step may act several times); the presenter returns when the dialog
// has ended or the steps have run out.
class ScriptedUser {
public:
    using Step = std::function<void(ui::ModalSession&)>;
    // The lambda becomes the global dialog presenter for this object's lifetime. Every DoModal
    // calls it with a new session; it records the modal depth and then runs queued steps until the
    // session ends or the queue is empty. Each step is popped before it runs, so a dialog opened
    // from inside a step (a nested DoModal) re-enters the presenter and takes the next step, and
    // the outer step resumes once that inner dialog returns.
    explicit ScriptedUser(std::deque<Step> steps) : steps_(std::move(steps)) {
        previous_ = ui::SetDialogPresenter([this](ui::ModalSession& session) {
            modalDepthSeen.push_back(win::ModalDepth());
            while (!session.Ended() && !steps_.empty()) {
                Step step = std::move(steps_.front());
                steps_.pop_front();
                step(session);
            }
        });
    }
    // Puts back the presenter saved at construction; automatic objects are destroyed in reverse
    // order, so stacked recorders unwind correctly.
    ~ScriptedUser() { ui::SetDialogPresenter(previous_); }
    // One entry per session the presenter received, holding win::ModalDepth() at the moment that
    // session opened.
    std::vector<int> modalDepthSeen;

private:
    std::deque<Step> steps_;
    ui::DialogPresenter previous_;
};

// Answers message boxes with a fixed answer and records their texts.
class BoxRecorder {
public:
    // Installs a message-box presenter that returns answer for every box (IDOK by default) and
    // stores each box's text in order.
    explicit BoxRecorder(int answer = win::IDOK) {
        previous_ = win::SetMessageBoxPresenter([this, answer](const win::MessageBoxRequest& r) {
            texts.push_back(r.text);
            return answer;
        });
    }
    ~BoxRecorder() { win::SetMessageBoxPresenter(previous_); }
    std::vector<std::string> texts;

private:
    win::MessageBoxPresenter previous_;
};

// Fills only the fields these tests use; every other UserAction field keeps its default.
ui::UserAction Make(ui::ActionKind kind, int id = 0, std::string text = {}, int row = 0) {
    ui::UserAction a;
    a.kind = kind;
    a.id = id;
    a.text = std::move(text);
    a.row = row;
    return a;
}
// Returns the ActionResult so callers can check done or read the refusal text.
ui::ActionResult Act(ui::ModalSession& s, ui::UserAction a) { return s.Apply(a); }
ui::UserAction Click(int id) { return Make(ui::ActionKind::Click, id); }
// Leaves id at 0 so the session looks the button up by its label; the radio test shows that
// matching ignores '&' and letter case.
ui::UserAction ClickText(const std::string& text) {
    ui::UserAction a = Make(ui::ActionKind::Click);
    a.text = text;
    return a;
}
ui::UserAction Ok() { return Make(ui::ActionKind::Ok); }
ui::UserAction Cancel() { return Make(ui::ActionKind::Cancel); }
ui::UserAction Set(int id, const std::string& text) {
    ui::UserAction a = Make(ui::ActionKind::Set, id);
    a.text = text;
    return a;
}
ui::UserAction Choose(int id, std::vector<std::string> items) {
    ui::UserAction a = Make(ui::ActionKind::Choose, id);
    a.items = std::move(items);
    return a;
}
ui::UserAction Tab(const std::string& page) {
    ui::UserAction a = Make(ui::ActionKind::Tab);
    a.text = page;
    return a;
}

// Searches linearly by control id and returns null when no control in the state has that id.
const ui::ControlState* FindState(const ui::DialogState& s, int id) {
    for (const ui::ControlState& c : s.controls)
        if (c.id == id) return &c;
    return nullptr;
}

// The parser accepts this layout: a DIALOG line with id, width, height and caption; an optional
// FONT line; comment lines; one line per control giving kind, id, quoted text, x, y, width, height
// and optional styles; and a closing END. The 13 control lines become controls[0] to controls[12]
// in file order, so edit 41 is index 6 and button 80 is index 10.
constexpr const char* kOptionsTemplate = R"(DIALOG 500 200 120 "Options"
FONT 8 "MS Shell Dlg"
// two radio groups, a check box, edits, a combo, a list and a track bar
RADIO    10 "&Small"        5  5 60 10 GROUP
RADIO    11 "Large"         5 15 60 10
RADIO    20 "Red"          70  5 60 10 GROUP
RADIO    21 "Blue"         70 15 60 10
CHECK    30 "Bold"          5 30 60 10
EDIT     40 ""              5 45 60 12
EDIT     41 "start"         5 60 60 30 MULTILINE
DROPLIST 50 ""             70 45 60 60 SORT
LISTVIEW 60 ""            130 5 60 60 EDITLABELS
TRACKBAR 70 ""             70 60 60 14
PUSH     80 "Apply &Now"    5 95 50 14 DISABLED
DEFPUSH   1 "OK"           90 100 50 14
PUSH      2 "Cancel"      145 100 50 14
END
)";

class OptionsDialog : public ui::Dialog {
public:
    // Builds the dialog from the shared options template; Parse reports any parse error as a test
    // failure.
    OptionsDialog() : ui::Dialog(Parse(kOptionsTemplate)) {}
    // size and colour are zero-based indexes within the radio groups that begin at buttons 10 and
    // 20; size 1 means Large is checked when the dialog opens.
    int size = 1;
    int colour = 0;
    int bold = 0;
    // Exchanged with edit 40; on OK it must parse to a value from 1 to 9.
    int count = 5;
    std::string notes;
    // Each OnCommand call, recorded as "id:code" in call order.
    std::vector<std::string> commands;

protected:
    // Fills the combo, the list view and the track bar before the base call. Each combo entry's
    // item data is its first character, which is why the state JSON shows Apple with data 65. The
    // tests show that controls hold the member values once the dialog is open.
    bool OnInitDialog() override {
        ui::ComboBox combo = Combo(50);
        for (const char* t : {"pear", "Apple", "fig"}) combo.AddString(t, t[0]);
        List(60).SetColumns({"Words"});
        List(60).InsertItem(0, "one");
        List(60).InsertItem(1, "two");
        Track(70).SetRange(0, 10);
        return ui::Dialog::OnInitDialog();
    }
    // Radio binds a group by its first button id to an index, Check binds a check box to 0 or 1,
    // and Int parses and range-checks the edit. In the validation test an out-of-range value shows
    // the given message in a box, keeps the dialog open and moves focus to that edit.
    void DoDataExchange(ui::DataExchange& dx) override {
        dx.Radio(10, size);
        dx.Radio(20, colour);
        dx.Check(30, bold);
        dx.Int(40, count, 1, 9, "Enter a number from 1 to 9.");
        dx.Text(41, notes);
    }
    // The notify code is stored as its integer value, so a click on button 21 is recorded as
    // "21:0".
    void OnCommand(int id, ui::Notify code) override {
        commands.push_back(std::to_string(id) + ":" + std::to_string(static_cast<int>(code)));
    }
    // Returning false rejects the new label; only the text "refuse" is rejected, and then the row
    // keeps its old text.
    bool OnEndLabelEdit(int, int, const std::string& text) override { return text != "refuse"; }
};

// The parsed fields match the template line by line, including styles.
TEST(DialogTemplates, ParsedTemplatesKeepEveryControlAndRefuseBrokenLines) {
    const ui::DialogTemplate t = Parse(kOptionsTemplate);
    EXPECT_EQ(t.id, 500);
    EXPECT_EQ(t.caption, "Options");
    EXPECT_EQ(t.width, 200);
    ASSERT_EQ(t.controls.size(), 13u);
    EXPECT_EQ(t.controls[0].style, ui::kStyleGroup);
    EXPECT_EQ(t.controls[6].text, "start");
    EXPECT_EQ(t.controls[10].style, ui::kStyleDisabled);

    // Each case pairs broken input with the expected start of the error message. Line numbers
    // count from 1, starting with the DIALOG line. A negative height gets the same "want" message
    // as a missing field.
    const struct {
        const char* text;
        const char* error;
    } kBroken[] = {
        {"", "no DIALOG line"},
        {"DIALOG 1 10 10 \"x\"\nPUSH 1 \"OK\" 0 0 5 5\n", "no END line"},
        {"DIALOG 1 10 \"x\"\nEND\n", "line 1: want: DIALOG"},
        {"DIALOG 1 10 10 \"x\"\nBUTTONX 1 \"OK\" 0 0 5 5\nEND\n", "line 2: unknown control kind 'BUTTONX'"},
        {"DIALOG 1 10 10 \"x\"\nPUSH 1 \"OK\" 0 0 5\nEND\n", "line 2: want: kind id"},
        {"DIALOG 1 10 10 \"x\"\nPUSH 1 \"OK\" 0 0 5 -5\nEND\n", "line 2: want: kind id"},
        {"DIALOG 1 10 10 \"x\"\nPUSH 1 \"OK\" 0 0 5 5 SHINY\nEND\n", "line 2: unknown style 'SHINY'"},
        {"DIALOG 1 10 10 \"x\nEND\n", "line 1: unterminated quote"},
        {"DIALOG 1 10 10 \"x\"\nEND\nPUSH 1 \"OK\" 0 0 5 5\n", "line 3: text after END"},
    };
    for (const auto& c : kBroken) {
        std::string error;
        EXPECT_FALSE(ui::ParseDialogTemplate(c.text, error).has_value()) << c.text;
        // rfind with start position 0 can match only at index 0, so this checks that the error
        // begins with the expected text.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
}

TEST(DialogFramework, RadioButtonsChangeOnlyTheirOwnGroup) {
    OptionsDialog dialog;
    ScriptedUser user({[](ui::ModalSession& s) {
        // Clicking 21 checks Blue in the colour group; selecting Small by its label then changes
        // only the size group.
        EXPECT_TRUE(Act(s, Click(21)).done);
        EXPECT_TRUE(Act(s, ClickText("small")).done) << "labels match without '&' and case";
        const ui::DialogState state = s.State();
        EXPECT_TRUE(FindState(state, 10)->checked);
        EXPECT_FALSE(FindState(state, 11)->checked);
        EXPECT_FALSE(FindState(state, 20)->checked);
        EXPECT_TRUE(FindState(state, 21)->checked) << "the other group is untouched";
        // Unchecking a radio button directly is refused; a radio button can only be left by
        // choosing another in its group.
        ui::UserAction off = Make(ui::ActionKind::Check, 10);
        off.on = false;
        EXPECT_FALSE(Act(s, off).done) << "a radio button is left by choosing another";
        EXPECT_TRUE(Act(s, Ok()).done);
    }});
    dialog.size = 1;  // "Large" when it opens
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    // OK writes the groups back: size becomes 0 (Small) and colour becomes 1 (Blue).
    EXPECT_EQ(dialog.size, 0);
    EXPECT_EQ(dialog.colour, 1);
    // Only the two clicks reach OnCommand; the refused uncheck and the OK action add nothing.
    EXPECT_EQ(dialog.commands, (std::vector<std::string>{"21:0", "10:0"}));
}

// A radio group starts at a control styled GROUP and runs until the next one, including any
// non-radio controls in between, so 10 and 12 form one group and 20 and 21 another.
TEST(DialogFramework, ARadioGroupRunsAcrossOtherControlsToTheNextGroupMark) {
    // A colour list between the two buttons of one scheme, then a second group.
    class SchemeDialog : public ui::Dialog {
    public:
        SchemeDialog()
            : ui::Dialog(Parse(R"(DIALOG 501 200 80 "Scheme"
RADIO    10 "One colour"     5  5 60 10 GROUP
COLOURLIST 11 ""            70  5 60 60
RADIO    12 "Each its own"   5 20 60 10
CHECK    13 "Bold"           5 35 60 10
RADIO    20 "Narrow"         5 50 60 10 GROUP
RADIO    21 "Wide"          70 50 60 10
DEFPUSH   1 "OK"           90 65 50 14
END
)")) {}
        int scheme = 0;
        int width = 1;

    protected:
        void DoDataExchange(ui::DataExchange& dx) override {
            dx.Radio(10, scheme);
            dx.Radio(20, width);
        }
    };
    // On open, scheme 0 checks button 10 and width 1 checks button 21.
    SchemeDialog dialog;
    ScriptedUser user({[](ui::ModalSession& s) {
        EXPECT_TRUE(FindState(s.State(), 10)->checked);
        EXPECT_TRUE(Act(s, Click(12)).done);
        const ui::DialogState state = s.State();
        EXPECT_FALSE(FindState(state, 10)->checked) << "the other button of the scheme goes off";
        EXPECT_TRUE(FindState(state, 12)->checked);
        EXPECT_TRUE(FindState(state, 21)->checked) << "the next group is untouched";
        EXPECT_TRUE(Act(s, Click(20)).done);
        EXPECT_TRUE(FindState(s.State(), 12)->checked);
        EXPECT_TRUE(Act(s, Ok()).done);
    }});
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    // scheme is 1, not 2: the index counts only the group's radio buttons, so the colour list 11
    // between them is skipped.
    EXPECT_EQ(dialog.scheme, 1);
    EXPECT_EQ(dialog.width, 0);
}

// The dialog's members are loaded into the controls on open and written back only after OK passes
// validation.
TEST(DialogFramework, DataExchangeFillsOnOpenAndValidatesOnOk) {
    OptionsDialog dialog;
    dialog.notes = "line one\r\nline two";
    BoxRecorder boxes;
    ScriptedUser user({[](ui::ModalSession& s) {
        const ui::DialogState opened = s.State();
        EXPECT_EQ(FindState(opened, 40)->text, "5");
        EXPECT_EQ(FindState(opened, 41)->text, "line one\r\nline two");
        EXPECT_TRUE(FindState(opened, 11)->checked);
        // With 12 in edit 40, OK fails Int's range check: a box shows the message, the session
        // stays open and focus goes to 40.
        EXPECT_TRUE(Act(s, Set(40, "12")).done);
        EXPECT_TRUE(Act(s, Ok()).done);
        EXPECT_FALSE(s.Ended()) << "12 is out of range: the dialog stays open";
        EXPECT_EQ(s.State().focus, 40) << "on the field at fault";
        // " 7 " is accepted as 7, so Int ignores surrounding spaces.
        EXPECT_TRUE(Act(s, Set(40, " 7 ")).done);
        EXPECT_TRUE(Act(s, Set(41, "a\r\nb")).done);
        ui::UserAction check = Make(ui::ActionKind::Check, 30);
        check.on = true;
        EXPECT_TRUE(Act(s, check).done);
        EXPECT_TRUE(Act(s, Ok()).done);
    }});
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    // Exactly one box appears, because the second OK passes validation.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Enter a number from 1 to 9."});
    EXPECT_EQ(dialog.count, 7);
    EXPECT_EQ(dialog.notes, "a\r\nb");
    EXPECT_EQ(dialog.bold, 1);
}

// Each refusal names the exact reason: a disabled button, an unknown id or label, typing into a
// button, a line break in a single-line edit, an unknown item, or an action of the wrong kind for
// the control or dialog.
TEST(DialogFramework, ActionsAUserCouldNotPerformAreRefusedAndChangeNothing) {
    OptionsDialog dialog;
    ScriptedUser user({[](ui::ModalSession& s) {
        const struct {
            ui::UserAction action;
            const char* refusal;
        } kRefused[] = {
            {Click(80), "button 80 is disabled"},
            {ClickText("Apply Now"), "button 80 is disabled"},
            {Click(999), "\"Options\" has no control 999"},
            {ClickText("Frobnicate"), "\"Options\" has no button \"Frobnicate\""},
            {Set(1, "x"), "default-button 1 takes no typing"},
            {Set(40, "two\r\nlines"), "edit 40 takes one line"},
            {Choose(50, {"kiwi"}), "drop-list 50 has no item \"kiwi\""},
            {Choose(40, {"x"}), "edit 40 has no items to choose"},
            {Tab("Other"), "\"Options\" has no tabs"},
            {Make(ui::ActionKind::Colour), "\"Options\" is not a colour chooser"},
            {Make(ui::ActionKind::EditItem, 60, "x", 5), "list-view 60 has no row 5"},
            {Make(ui::ActionKind::Slide, 50), "drop-list 50 is not a track bar"},
        };
        // The serialized state is taken before the refused actions and compared after them, which
        // shows that no refused action changed any control.
        const std::string before = ui::JsonText(ui::StateJson(s.State()));
        for (const auto& c : kRefused) {
            const ui::ActionResult r = s.Apply(c.action);
            EXPECT_FALSE(r.done) << c.refusal;
            EXPECT_EQ(r.refusal, c.refusal);
        }
        EXPECT_EQ(ui::JsonText(ui::StateJson(s.State())), before);
        EXPECT_TRUE(Act(s, Cancel()).done);
    }});
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    // Refused clicks never reach OnCommand, and Cancel adds no entry either.
    EXPECT_TRUE(dialog.commands.empty());
}

TEST(DialogFramework, CombosListsAndTrackBarsFollowTheUser) {
    OptionsDialog dialog;
    ScriptedUser user({[](ui::ModalSession& s) {
        const ui::DialogState opened = s.State();
        const ui::ControlState* combo = FindState(opened, 50);
        ASSERT_EQ(combo->items.size(), 3u);
        // Sorting ignores case, so the items read Apple, fig, pear even though they were added as
        // pear, Apple, fig.
        EXPECT_EQ(combo->items[0].text, "Apple") << "a sorted list ignores case";
        EXPECT_EQ(combo->items[2].text, "pear");
        // "FIG" matches "fig" regardless of case and selects index 1.
        EXPECT_TRUE(Act(s, Choose(50, {"FIG"})).done);
        ui::UserAction slide = Make(ui::ActionKind::Slide, 70);
        // 40 is above the track bar's range of 0 to 10, so the position is clamped to 10.
        slide.value = 40;
        EXPECT_TRUE(Act(s, slide).done);
        EXPECT_TRUE(Act(s, Choose(60, {"one", "two"})).done);
        EXPECT_TRUE(Act(s, Make(ui::ActionKind::EditItem, 60, "uno", 0)).done);
        // The action still counts as done even though OnEndLabelEdit rejects the label, so row 1
        // keeps "two".
        EXPECT_TRUE(Act(s, Make(ui::ActionKind::EditItem, 60, "refuse", 1)).done);
        const ui::DialogState state = s.State();
        EXPECT_EQ(FindState(state, 50)->selection, 1);
        EXPECT_EQ(FindState(state, 50)->text, "fig");
        EXPECT_EQ(FindState(state, 70)->position, 10) << "kept inside the range";
        EXPECT_EQ(FindState(state, 60)->items[0].text, "uno");
        EXPECT_EQ(FindState(state, 60)->items[1].text, "two") << "the dialog refused that edit";
        EXPECT_TRUE(FindState(state, 60)->items[1].selected);
        EXPECT_TRUE(Act(s, Cancel()).done);
    }});
    dialog.DoModal();
    // One notification each for the combo choice, the slide and the list choice; label edits and
    // Cancel record none.
    EXPECT_EQ(dialog.commands, (std::vector<std::string>{"50:2", "70:3", "60:2"}));
}

// Clicking 5 makes Outer::OnCommand run an inner DoModal from inside the first step. The presenter
// hands that inner session the second step, which closes it; then the first step continues and
// closes the outer dialog.
TEST(DialogFramework, ModalStateIsOnWhileDialogsAreUpAndNested) {
    class Outer : public ui::Dialog {
    public:
        Outer() : ui::Dialog(Parse("DIALOG 1 50 50 \"Outer\"\nPUSH 5 \"More...\" 0 0 10 10\nDEFPUSH 1 \"OK\" 0 20 10 10\nEND\n")) {}
        int innerResult = 0;

    protected:
        void OnCommand(int id, ui::Notify) override {
            if (id != 5) return;
            ui::Dialog inner(Parse("DIALOG 2 50 50 \"Inner\"\nDEFPUSH 1 \"OK\" 0 0 10 10\nEND\n"));
            innerResult = inner.DoModal();
        }
    };
    // Depth is measured relative to its value before the test, not from zero.
    const int before = win::ModalDepth();
    Outer outer;
    std::vector<int> depths;
    ScriptedUser user({[&](ui::ModalSession& s) {
                           depths.push_back(static_cast<int>(ui::OpenSessions().size()));
                           Act(s, Click(5));
                           Act(s, Ok());
                       },
                       [&](ui::ModalSession& s) {
                           depths.push_back(static_cast<int>(ui::OpenSessions().size()));
                           EXPECT_EQ(s.State().caption, "Inner");
                           EXPECT_EQ(s.State().depth, 2);
                           Act(s, Ok());
                       }});
    EXPECT_EQ(outer.DoModal(), ui::IDOK);
    EXPECT_EQ(outer.innerResult, ui::IDOK);
    // The modal depth is one higher per open dialog, and both counters return to their earlier
    // values after the dialogs close.
    EXPECT_EQ(user.modalDepthSeen, (std::vector<int>{before + 1, before + 2}));
    EXPECT_EQ(depths, (std::vector<int>{1, 2}));
    EXPECT_EQ(win::ModalDepth(), before);
    EXPECT_TRUE(ui::OpenSessions().empty());
}

// With no presenter installed, DoModal returns IDCANCEL.
TEST(DialogFramework, ADialogNobodyAnswersIsCancelled) {
    const ui::DialogPresenter previous = ui::SetDialogPresenter({});
    OptionsDialog dialog;
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    // A presenter that gives up abandons the dialog the same way.
    ui::SetDialogPresenter([](ui::ModalSession&) {});
    OptionsDialog second;
    EXPECT_EQ(second.DoModal(), ui::IDCANCEL);
    ui::SetDialogPresenter(previous);
    // No template with id 4242 is available, so DoModal returns -1 instead of opening.
    ui::Dialog missing(nullptr, 4242);
    EXPECT_EQ(missing.DoModal(), -1) << "no such template";
}

// ---- Property sheets -----------------------------------------------------------

class CountingPage : public ui::PropertyPage {
public:
    // Builds a one-control page template from the id and caption; check box 7 is the page's only
    // control.
    CountingPage(const char* caption, int id)
        : ui::PropertyPage(Parse(std::string("DIALOG ") + std::to_string(id) + " 100 100 \"" + caption +
                                 "\"\nCHECK 7 \"Keep\" 0 0 50 10\nEND\n")) {}
    int inits = 0;
    int oks = 0;
    // Returned from OnKillActive: false keeps the sheet on this page, both for tab changes and for
    // OK.
    bool allowLeave = true;
    void OnPageOK() override { ++oks; }
    bool OnKillActive() override { return allowLeave; }

protected:
    // Counts initialisations; the sheet tests expect one for each page that has been shown and
    // none for the others.
    bool OnInitDialog() override {
        ++inits;
        return true;
    }
};

// inits and oks hold expected counts for First, Second and Third, in that order.
struct SheetCase {
    const char* name;
    std::vector<ui::UserAction> actions;
    int result;
    std::array<int, 3> inits;
    std::array<int, 3> oks;
};

// A page is initialised the first time it is shown and only once: in the second case Third is
// visited twice but has inits 1. OK calls OnPageOK only on pages that were initialised, Cancel
// calls it on none, and tab names match regardless of case ("first").
TEST(PropertySheets, PagesStartWhenFirstShownAndOkAppliesOnlyThoseShown) {
    const SheetCase kCases[] = {
        {"ok on the first page", {Ok()}, ui::IDOK, {1, 0, 0}, {1, 0, 0}},
        {"ok after visiting the third", {Tab("Third"), Tab("first"), Tab("Third"), Ok()}, ui::IDOK, {1, 0, 1}, {1, 0, 1}},
        {"cancel after visiting all", {Tab("Second"), Tab("Third"), Cancel()}, ui::IDCANCEL, {1, 1, 1}, {0, 0, 0}},
        {"the sheet's OK button", {Tab("Second"), ClickText("OK")}, ui::IDOK, {1, 1, 0}, {1, 1, 0}},
    };
    for (const SheetCase& c : kCases) {
        // New pages and a new sheet for each case, so every count starts at zero.
        CountingPage first("First", 101), second("Second", 102), third("Third", 103);
        ui::PropertySheet sheet("Settings");
        sheet.AddPage(first);
        sheet.AddPage(second);
        sheet.AddPage(third);
        ScriptedUser user({[&](ui::ModalSession& s) {
            const ui::DialogState state = s.State();
            EXPECT_EQ(state.pages, (std::vector<std::string>{"First", "Second", "Third"}));
            EXPECT_EQ(state.page, "First");
            // Every action must be accepted; the case name labels any failure.
            for (const ui::UserAction& a : c.actions) EXPECT_TRUE(s.Apply(a).done) << c.name;
        }});
        EXPECT_EQ(sheet.DoModal(), c.result) << c.name;
        EXPECT_EQ((std::array<int, 3>{first.inits, second.inits, third.inits}), c.inits) << c.name;
        EXPECT_EQ((std::array<int, 3>{first.oks, second.oks, third.oks}), c.oks) << c.name;
    }
}

TEST(PropertySheets, APageThatRefusesToBeLeftKeepsTheSheetOnIt) {
    CountingPage first("First", 101), second("Second", 102);
    first.allowLeave = false;
    ui::PropertySheet sheet("Settings");
    sheet.AddPage(first);
    sheet.AddPage(second);
    ScriptedUser user({[&](ui::ModalSession& s) {
        // Leaving is refused while First's OnKillActive returns false, and an unknown page name is
        // refused as well.
        EXPECT_FALSE(s.Apply(Tab("Second")).done);
        EXPECT_FALSE(s.Apply(Tab("Fourth")).done);
        EXPECT_FALSE(s.Apply(ClickText("Apply")).done) << "Apply stays disabled";
        EXPECT_TRUE(s.Apply(Ok()).done);
        // OK is accepted as an action, but ending the sheet also needs the page to allow leaving,
        // so the session stays open.
        EXPECT_FALSE(s.Ended()) << "OK leaves the page too";
        EXPECT_TRUE(s.Apply(Click(7)).done) << "the page's own controls answer";
        // The state's controls belong to the current page, so controls[0] is First's check box 7.
        EXPECT_TRUE(s.State().controls[0].checked);
        first.allowLeave = true;
        EXPECT_TRUE(s.Apply(Ok()).done);
    }});
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(second.inits, 0);
    EXPECT_EQ(first.oks, 1);
}

// ---- Common dialogs --------------------------------------------------------------

TEST(CommonDialogs, ColourChooserAnswersAColourOrNothing) {
    // The first session checks the chooser, is refused a button click and picks a colour; the
    // second session cancels.
    ScriptedUser user({[](ui::ModalSession& s) {
                           EXPECT_EQ(s.State().kind, ui::SessionKind::Colour);
                           EXPECT_EQ(ui::ColourHex(s.State().colour), "102030");
                           EXPECT_FALSE(s.Apply(Click(1)).done);
                           ui::UserAction colour = Make(ui::ActionKind::Colour);
                           ASSERT_TRUE(ui::ParseColourHex("#FF8000", colour.colour));
                           EXPECT_TRUE(s.Apply(colour).done);
                       },
                       [](ui::ModalSession& s) { s.Apply(Cancel()); }});
    // 0x302010 shows as "102030" and "#FF8000" parses to 0x0080FF: the hex text lists red first,
    // while the integer keeps red in its low byte.
    EXPECT_EQ(ui::ChooseColour(0x302010), std::optional<unsigned>(0x0080FF));
    EXPECT_EQ(ui::ChooseColour(0), std::nullopt);
}

// The save chooser returns a path with the default extension added and asks through a message box
// before returning a file that already exists.
TEST(CommonDialogs, SaveChooserAddsTheExtensionAndAsksBeforeReplacing) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "scribova_chooser_test";
    std::filesystem::create_directories(dir);
    std::ofstream((dir / "old.txt").string()) << "x";
    ui::FileDialogOptions options;
    // The chooser reduces "*.txt" to "txt", as the state below shows.
    options.defaultExt = "*.txt";
    options.fileName = "Highlight Words";
    // Name and pattern alternate between '|' characters, and the empty entry from "||" ends the
    // list, which gives two filters.
    options.filter = "ASCII Text File (*.txt)|*.txt|All Files (*.*)|*.*||";
    auto file = [](const std::filesystem::path& p) {
        ui::UserAction a = Make(ui::ActionKind::File);
        a.text = p.string();
        return a;
    };
    {
        BoxRecorder no(win::IDNO);
        ScriptedUser user({[&](ui::ModalSession& s) {
            const ui::DialogState state = s.State();
            EXPECT_EQ(state.kind, ui::SessionKind::FileSave);
            EXPECT_EQ(state.defaultExt, "txt");
            ASSERT_EQ(state.filters.size(), 2u);
            EXPECT_EQ(state.filters[1].pattern, "*.*");
            // A folder path is refused outright.
            EXPECT_FALSE(s.Apply(file(dir)).done) << "a folder is no file";
            // "old" becomes old.txt, which exists, so a box asks; the recorder answers No and the
            // chooser stays open.
            EXPECT_TRUE(s.Apply(file(dir / "old")).done);
            EXPECT_FALSE(s.Ended()) << "No to replacing keeps the chooser open";
            EXPECT_TRUE(s.Apply(file(dir / "new")).done);
        }});
        // After the refused replacement, "new" is returned as new.txt.
        EXPECT_EQ(ui::ChooseFileToSave(options), (dir / "new.txt").string());
        ASSERT_EQ(no.texts.size(), 1u);
        EXPECT_EQ(no.texts[0], (dir / "old.txt").string() + " already exists.\nDo you want to replace it?");
    }
    {
        BoxRecorder yes(win::IDYES);
        ScriptedUser user({[&](ui::ModalSession& s) { s.Apply(file(dir / "old.txt")); }});
        EXPECT_EQ(ui::ChooseFileToSave(options), (dir / "old.txt").string());
    }
    ScriptedUser user({[&](ui::ModalSession& s) { s.Apply(file(dir / "absent")); },
                       [&](ui::ModalSession& s) { s.Apply(Cancel()); }});
    // The open chooser does not check that the file exists; the path comes back as typed.
    EXPECT_EQ(ui::ChooseFileToOpen(options), (dir / "absent").string()) << "the caller reports a file it cannot open";
    EXPECT_EQ(ui::ChooseFileToOpen(options), std::nullopt);
    // Removes the temporary folder and the file the test created.
    std::filesystem::remove_all(dir);
}

// ---- What front ends exchange ------------------------------------------------------

TEST(DialogProtocol, ActionsReadFromJson) {
    const struct {
        const char* json;
        ui::ActionKind kind;
        int id;
        std::string text;
    } kGood[] = {
        {R"({"action":"click","id":1061})", ui::ActionKind::Click, 1061, ""},
        {R"({"action":"click","text":"Load From File..."})", ui::ActionKind::Click, 0, "Load From File..."},
        {R"({"action":"set","id":1048,"text":"alpha\r\nb\u00e9ta"})", ui::ActionKind::Set, 1048, "alpha\r\nb\xc3\xa9ta"},
        {R"({ "action" : "tab", "page" : "Ink To Text" })", ui::ActionKind::Tab, 0, "Ink To Text"},
        {R"({"action":"edit-item","id":1023,"row":2,"text":"word"})", ui::ActionKind::EditItem, 1023, "word"},
        {R"({"action":"file","path":"/tmp/t.txt"})", ui::ActionKind::File, 0, "/tmp/t.txt"},
        {R"({"action":"ok"})", ui::ActionKind::Ok, 0, ""},
        {R"({"action":"set","id":7,"text":"\ud83d\ude00"})", ui::ActionKind::Set, 7, "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : kGood) {
        std::string error;
        const std::optional<ui::UserAction> a = ui::ActionFromJson(c.json, error);
        ASSERT_TRUE(a.has_value()) << c.json << ": " << error;
        EXPECT_EQ(a->kind, c.kind) << c.json;
        EXPECT_EQ(a->id, c.id) << c.json;
        EXPECT_EQ(a->text, c.text) << c.json;
    }
    // error is reused across calls; only has_value decides success.
    std::string error;
    auto check = ui::ActionFromJson(R"({"action":"check","id":1053,"on":true})", error);
    ASSERT_TRUE(check.has_value()) << error;
    EXPECT_TRUE(check->on);
    auto choose = ui::ActionFromJson(R"({"action":"choose","id":1023,"items":["a","b"]})", error);
    ASSERT_TRUE(choose.has_value()) << error;
    EXPECT_EQ(choose->items, (std::vector<std::string>{"a", "b"}));
    auto colour = ui::ActionFromJson(R"({"action":"colour","rgb":"ff8000"})", error);
    ASSERT_TRUE(colour.has_value()) << error;
    // "ff8000" gives 0x0080FF, the same byte order as ParseColourHex.
    EXPECT_EQ(colour->colour, 0x0080FFu);

    // Rejected inputs: empty or non-object input, an unknown or missing action, click without id
    // or text, check without on, a non-numeric value, non-hex colour text, trailing text, an
    // unterminated string, an id too large for int or not whole, and a lone surrogate.
    const char* kBad[] = {
        "", "[]", R"({"action":"jump"})", R"({"id":3})", R"({"action":"click"})", R"({"action":"check","id":1})",
        R"({"action":"slide","id":1,"value":"x"})", R"({"action":"colour","rgb":"red"})", R"({"action":"ok"} x)",
        R"({"action":"set","id":1,"text":"unterminated)", R"({"action":"click","id":99999999999})",
        R"({"action":"click","id":1.5})", R"({"action":"set","id":1,"text":"\ud800"})",   // a lone surrogate
    };
    for (const char* json : kBad) EXPECT_FALSE(ui::ActionFromJson(json, error).has_value()) << json;
}

// The state JSON is checked fragment by fragment, so key order inside each fragment must match
// exactly while other fields can be added.
TEST(DialogProtocol, StateDescribesEveryControlForFrontEnds) {
    OptionsDialog dialog;
    std::string json;
    ScriptedUser user({[&](ui::ModalSession& s) {
        json = ui::JsonText(ui::StateJson(s.State()));
        s.Apply(Cancel());
    }});
    dialog.DoModal();
    // Edit 41 shows "" rather than the template's "start" because opening loads notes, which is
    // empty. Radio 10 is unchecked because size defaults to 1.
    for (const char* part : {
             R"("kind":"dialog","template":500,"caption":"Options","font":{"name":"MS Shell Dlg","size":8})",
             R"("size":{"width":200,"height":120},"depth":1)",
             R"({"id":10,"kind":"radio-button","text":"&Small","rect":[5,5,60,10],"enabled":true,"visible":true,"bold":false,"checked":false,"group":true})",
             R"({"id":41,"kind":"edit","text":"","rect":[5,60,60,30],"enabled":true,"visible":true,"bold":false,"multiline":true})",
             R"("items":[{"text":"Apple","data":65,"selected":false},)",
             R"("columns":["Words"],"editLabels":true)",
             R"("min":0,"max":10,"position":0)",
             R"({"id":80,"kind":"button","text":"Apply &Now","rect":[5,95,50,14],"enabled":false)",
             R"("focus":10)",
         })
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

}  // namespace
