// Dialogs: made from their templates, their controls addressed by id, and the
// modal session through which a front end reads and answers them.
#include "platform/ui/dialog.h"

#include <algorithm>

#include "platform/ui/dialog_text.h"

namespace ui {
namespace {

using dialog_text::AsciiLower;
using dialog_text::ParseIndex;

// A label as the user reads it: without the '&' that marks its access key.
std::string Label(const std::string& text) {
    // The character after each '&' is kept as a literal and the '&' is dropped, so "&Save" reads
    // "Save", "A&&B" reads "A&B", and a trailing '&' is kept.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Static kinds can never take focus; other kinds also need to be enabled, visible, have an id
// other than -1, and not be marked as having no tab stop.
bool Focusable(const Control& c) {
    switch (c.source.kind) {
        case ControlKind::Text:
        case ControlKind::CentredText:
        case ControlKind::Icon:
        case ControlKind::GroupBox: return false;
        default: return c.enabled && c.visible && c.source.id != -1 && !(c.source.style & kStyleNoTabStop);
    }
}

// Used to name a control in refusal messages, as its kind name followed by its id.
std::string Describe(const Control& c) {
    return std::string(KindName(c.source.kind)) + " " + std::to_string(c.source.id);
}

}  // namespace

// ---- The modal session of a dialog -----------------------------------------------

class DialogSession : public ModalSession {
public:
    // The session only borrows the dialog, so the dialog must outlive it; DoModal keeps it on its
    // own stack frame.
    explicit DialogSession(Dialog& dialog) : dialog_(dialog) {}

    DialogState State() const override {
        DialogState s;
        s.kind = SessionKind::Dialog;
        s.caption = dialog_.Caption();
        s.depth = SessionDepth(this);
        dialog_.DescribeIn(s);
        return s;
    }

    // Actions that belong to the dialog as a whole are handled here; every other kind goes to
    // ApplyControlAction, which looks up a target control.
    ActionResult Apply(const UserAction& action) override {
        switch (action.kind) {
            case ActionKind::Ok: {
                // With no IDOK control, OnOK runs directly. Otherwise the action is treated as a
                // click on that button, so a hidden or disabled OK is refused and a non-button
                // control with the OK id is refused as "not a button".
                Control* ok = dialog_.FindControl(IDOK);
                if (ok == nullptr) {
                    dialog_.OnOK();
                    return {};
                }
                if (!ok->enabled || !ok->visible) return ActionResult::Refuse("the OK button is disabled");
                return dialog_.ClickControl(*ok);
            }
            // Cancel calls OnCancel whatever state a Cancel button is in.
            case ActionKind::Cancel: dialog_.OnCancel(); return {};
            case ActionKind::Tab: return ActionResult::Refuse("\"" + dialog_.Caption() + "\" has no tabs");
            case ActionKind::Colour:
            case ActionKind::File:
                return ActionResult::Refuse("\"" + dialog_.Caption() + "\" is not a " +
                                            (action.kind == ActionKind::Colour ? "colour chooser" : "file chooser"));
            default: return dialog_.ApplyControlAction(action);
        }
    }

    bool Ended() const override { return dialog_.ended_; }
    // Ends with IDCANCEL directly, so an overridden OnCancel does not run.
    void Abandon() override { dialog_.EndDialog(IDCANCEL); }

private:
    Dialog& dialog_;
};

// ---- Dialog ----------------------------------------------------------------------------

Dialog::Dialog(win::HMODULE module, int templateId, win::HWND parent)
    : module_(module), templateId_(templateId), parent_(parent) {}

// A template supplied directly counts as loaded, so LoadTemplate never consults the null module.
Dialog::Dialog(DialogTemplate dialogTemplate, win::HWND parent)
    : module_(nullptr), templateId_(dialogTemplate.id), parent_(parent), template_(std::move(dialogTemplate)),
      templateLoaded_(true) {
    caption_ = template_.caption;
}

Dialog::~Dialog() = default;

// The template is cached: after one successful load, later calls return true without reading the
// module again.
bool Dialog::LoadTemplate() {
    if (templateLoaded_) return true;
    std::optional<DialogTemplate> loaded = LoadDialogTemplate(module_, templateId_);
    if (!loaded) return false;
    template_ = std::move(*loaded);
    caption_ = template_.caption;
    templateLoaded_ = true;
    return true;
}

// Each call rebuilds every control from the template and resets focus, the end flag and the
// result, so a dialog created again starts fresh.
bool Dialog::Create() {
    if (!LoadTemplate()) return false;
    controls_.clear();
    for (const ControlTemplate& t : template_.controls) {
        Control c;
        c.source = t;
        // Combos start with empty text and edits start with the template text; all other kinds
        // take the template text as their label.
        c.text = IsCombo(t.kind) || t.kind == ControlKind::Edit ? std::string() : t.text;
        if (t.kind == ControlKind::Edit) c.text = t.text;
        c.enabled = !(t.style & kStyleDisabled);
        c.visible = !(t.style & kStyleHidden);
        c.bold = (t.style & kStyleBold) != 0;
        controls_.push_back(std::move(c));
    }
    focus_ = 0;
    ended_ = false;
    result_ = IDCANCEL;
    created_ = true;
    // Handlers attached before Create are told here, after the controls exist but before
    // OnInitDialog runs.
    for (auto& [id, handler] : handlers_) handler->OnAttach(*this, id);
    // When OnInitDialog returns false, focus stays at 0 unless the dialog set it itself.
    if (OnInitDialog()) SetDefaultFocus();
    return true;
}

int Dialog::DoModal() {
    if (!Create()) return -1;
    // If OnInitDialog already ended the dialog, no session runs and its result is returned at
    // once. Because Create reset the result to IDCANCEL, a session that ends without an answer
    // also yields IDCANCEL.
    if (!ended_) {
        DialogSession session(*this);
        RunModalSession(session);
    }
    return result_;
}

void Dialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
}

void Dialog::Attach(int id, ControlHandler& handler) {
    // Several handlers may share an id; they are kept in attach order, and SendNotify asks them in
    // that order.
    handlers_.emplace_back(id, &handler);
    // Once the dialog exists, OnAttach runs immediately; before that, Create calls it.
    if (created_) handler.OnAttach(*this, id);
}

Control* Dialog::FindControl(int id) {
    // -1 is excluded so that a lookup can never reach controls that have no id. With duplicate
    // ids, the first control in template order wins.
    if (id == -1) return nullptr;
    for (Control& c : controls_)
        if (c.source.id == id) return &c;
    return nullptr;
}

const Control* Dialog::FindControl(int id) const { return const_cast<Dialog*>(this)->FindControl(id); }

// Pointer arithmetic, so the control must be an element of controls_.
size_t Dialog::IndexOf(const Control& control) const { return static_cast<size_t>(&control - controls_.data()); }

void Dialog::SetItemText(int id, const std::string& text) {
    Control* c = FindControl(id);
    if (c == nullptr) return;
    c->text = text;
    // The selection of a plain ComboBox follows its text: it becomes the last item whose text
    // matches exactly, or -1. For example, with items "a", "b", "a", the text "a" selects index 2.
    if (c->source.kind == ControlKind::ComboBox) {
        c->selection = -1;
        for (size_t i = 0; i < c->items.size(); ++i)
            if (c->items[i].text == text) c->selection = static_cast<int>(i);
    }
}

std::string Dialog::GetItemText(int id) const {
    const Control* c = FindControl(id);
    return c ? c->text : std::string();
}

void Dialog::CheckButton(int id, bool checked) {
    if (Control* c = FindControl(id)) c->checked = checked;
}

bool Dialog::IsChecked(int id) const {
    const Control* c = FindControl(id);
    return c != nullptr && c->checked;
}

// Works on an id range, not on the RadioGroup; only radio buttons are affected, and an id outside
// the range clears every one of them.
void Dialog::CheckRadioButton(int firstId, int lastId, int id) {
    for (Control& c : controls_)
        if (c.source.id >= firstId && c.source.id <= lastId && c.source.kind == ControlKind::RadioButton)
            c.checked = c.source.id == id;
}

// When several buttons in the range are checked, the first in template order is returned.
int Dialog::GetCheckedRadioButton(int firstId, int lastId) const {
    for (const Control& c : controls_)
        if (c.source.id >= firstId && c.source.id <= lastId && c.source.kind == ControlKind::RadioButton && c.checked)
            return c.source.id;
    return 0;
}

void Dialog::EnableItem(int id, bool enabled) {
    Control* c = FindControl(id);
    if (c == nullptr) return;
    c->enabled = enabled;
    // Disabling the focused control leaves nothing focused; focus does not move to another
    // control.
    if (!enabled && focus_ == id) focus_ = 0;
}

bool Dialog::IsItemEnabled(int id) const {
    const Control* c = FindControl(id);
    return c != nullptr && c->enabled;
}

void Dialog::ShowItem(int id, bool visible) {
    if (Control* c = FindControl(id)) c->visible = visible;
}

void Dialog::SetBold(int id, bool bold) {
    if (Control* c = FindControl(id)) c->bold = bold;
}

void Dialog::SetFocusTo(int id) {
    // Any existing control can take focus, even one that is hidden or disabled; an unknown id is
    // ignored.
    if (FindControl(id) != nullptr) focus_ = id;
}

// Picks the first focusable control in template order; if there is none, focus is left unchanged.
void Dialog::SetDefaultFocus() {
    for (const Control& c : controls_)
        if (Focusable(c)) {
            focus_ = c.source.id;
            return;
        }
}

bool Dialog::UpdateData(bool saveAndValidate) {
    // A fresh exchange is made for each call, so the failed flag from an earlier validation does
    // not carry over.
    DataExchange exchange(*this, saveAndValidate);
    DoDataExchange(exchange);
    return !exchange.failed();
}

std::vector<size_t> Dialog::RadioGroup(size_t index) const {
    // A group runs from a control marked GROUP to the next one so marked;
    // other kinds of control inside it (a colour list beside its radio
    // button) do not end it.
    size_t first = index;
    while (first > 0 && !(controls_[first].source.style & kStyleGroup)) --first;
    // Index 0 always starts a group, whether or not it is marked. Example: 0 GROUP radio, 1 radio,
    // 2 list, 3 radio, 4 GROUP button; the group of index 3 is {0, 1, 3}.
    std::vector<size_t> group;
    for (size_t i = first; i < controls_.size(); ++i) {
        if (i > first && (controls_[i].source.style & kStyleGroup)) break;
        if (controls_[i].source.kind == ControlKind::RadioButton) group.push_back(i);
    }
    return group;
}

// The first handler for this id that returns true stops the notification; if none does, OnCommand
// receives it.
void Dialog::SendNotify(int id, ui::Notify code) {
    for (auto& [handlerId, handler] : handlers_)
        if (handlerId == id && handler->OnNotify(*this, id, code)) return;
    OnCommand(id, code);
}

void Dialog::DescribeIn(DialogState& state) const {
    const DialogTemplate& t = Template();
    state.templateId = t.id;
    state.fontName = t.fontName;
    state.fontSize = t.fontSize;
    state.width = t.width;
    state.height = t.height;
    state.focus = Focus();
    state.controls = ControlStates();
}

std::vector<ControlState> Dialog::ControlStates() const {
    std::vector<ControlState> states;
    states.reserve(controls_.size());
    for (const Control& c : controls_) {
        ControlState s;
        s.id = c.source.id;
        s.kind = c.source.kind;
        s.text = c.text;
        s.rect = c.source.rect;
        s.enabled = c.enabled;
        s.visible = c.visible;
        s.bold = c.bold;
        s.group = (c.source.style & kStyleGroup) != 0;
        s.multiline = (c.source.style & kStyleMultiline) != 0;
        s.checked = c.checked;
        s.items = c.items;
        s.selection = c.selection;
        s.columns = c.columns;
        s.editLabels = (c.source.style & kStyleEditLabels) != 0;
        s.rangeMin = c.rangeMin;
        s.rangeMax = c.rangeMax;
        s.position = c.position;
        states.push_back(std::move(s));
    }
    return states;
}

Control* Dialog::ResolveTarget(const UserAction& action, std::string& refusal) {
    Control* target = nullptr;
    // A click with id 0 names a button by its label. Both labels are stripped of '&' and compared
    // in ASCII lower case, and the first visible button-like control in template order wins, so a
    // match that is only hidden is reported as missing.
    if (action.kind == ActionKind::Click && action.id == 0) {
        const std::string wanted = AsciiLower(Label(action.text));
        for (Control& c : controls_)
            if (IsButtonLike(c.source.kind) && AsciiLower(Label(c.text)) == wanted && c.visible) {
                target = &c;
                break;
            }
        if (target == nullptr) {
            refusal = "\"" + caption_ + "\" has no button \"" + action.text + "\"";
            return nullptr;
        }
    } else {
        target = FindControl(action.id);
        if (target == nullptr) {
            refusal = "\"" + caption_ + "\" has no control " + std::to_string(action.id);
            return nullptr;
        }
    }
    // Visibility is checked before enabled state, so a control that is both hidden and disabled is
    // reported as hidden.
    if (!target->visible) {
        refusal = Describe(*target) + " is hidden";
        return nullptr;
    }
    if (!target->enabled) {
        refusal = Describe(*target) + " is disabled";
        return nullptr;
    }
    return target;
}

ActionResult Dialog::ClickControl(Control& c) {
    const int id = c.source.id;
    // Focus moves before dispatch, so OnOK and the handlers see the clicked control as focused.
    // This also happens when the control turns out not to be a button.
    focus_ = id;
    switch (c.source.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultButton:
            // The OK and Cancel ids go straight to OnOK and OnCancel, so handlers and OnCommand
            // never hear of those clicks.
            if (id == IDOK) OnOK();
            else if (id == IDCANCEL) OnCancel();
            else SendNotify(id, ui::Notify::Clicked);
            return {};
        case ControlKind::CheckBox:
            // The state is toggled before the notification, so handlers read the new state.
            c.checked = !c.checked;
            SendNotify(id, ui::Notify::Clicked);
            return {};
        case ControlKind::RadioButton: {
            // The clicked button is always a member of its own group, so clearing the group and
            // then checking it leaves exactly one checked.
            for (size_t i : RadioGroup(IndexOf(c))) controls_[i].checked = false;
            c.checked = true;
            SendNotify(id, ui::Notify::Clicked);
            return {};
        }
        default: return ActionResult::Refuse(Describe(c) + " is not a button");
    }
}

ActionResult Dialog::ChooseItems(Control& c, const std::vector<std::string>& wanted) {
    // Matching tries exact text first, then ASCII case-insensitive text, then a row number. With
    // items "10" and "Red", "red" gives 1, "10" gives 0 by text rather than row 10, and "1" gives
    // row 1.
    auto find = [&](const std::string& text) {
        for (size_t i = 0; i < c.items.size(); ++i)
            if (c.items[i].text == text) return static_cast<int>(i);
        for (size_t i = 0; i < c.items.size(); ++i)
            if (AsciiLower(c.items[i].text) == AsciiLower(text)) return static_cast<int>(i);
        int index = -1;
        if (ParseIndex(text, index) && index >= 0 && index < static_cast<int>(c.items.size())) return index;
        return -1;
    };
    std::vector<int> rows;
    for (const std::string& text : wanted) {
        const int index = find(text);
        // Any unknown entry refuses the whole action before anything changes.
        if (index < 0) return ActionResult::Refuse(Describe(c) + " has no item \"" + text + "\"");
        rows.push_back(index);
    }
    if (rows.empty()) return ActionResult::Refuse("choose what?");
    focus_ = c.source.id;
    if (c.source.kind == ControlKind::ListView) {
        for (ItemState& item : c.items) item.selected = false;
        for (int row : rows) c.items[static_cast<size_t>(row)].selected = true;
        // A list view's selection is replaced by the wanted rows, and the last one named becomes
        // its current row.
        c.selection = rows.back();
    } else {
        if (rows.size() != 1) return ActionResult::Refuse(Describe(c) + " takes one item");
        c.selection = rows[0];
        // Combos take exactly one item, and its text becomes the control's text.
        c.text = c.items[static_cast<size_t>(rows[0])].text;
    }
    // SelChanged is sent even when the chosen item was already selected.
    SendNotify(c.source.id, ui::Notify::SelChanged);
    return {};
}

ActionResult Dialog::ApplyControlAction(const UserAction& action) {
    std::string refusal;
    Control* c = ResolveTarget(action, refusal);
    if (c == nullptr) return ActionResult::Refuse(refusal);
    const ControlKind kind = c->source.kind;
    switch (action.kind) {
        case ActionKind::Click: return ClickControl(*c);
        case ActionKind::Check:
            if (kind == ControlKind::RadioButton) {
                // A radio button cannot be switched off directly; switching it on is the same as a
                // click.
                if (!action.on) return ActionResult::Refuse(Describe(*c) + ": choose another button of its group instead");
                return ClickControl(*c);
            }
            if (kind != ControlKind::CheckBox) return ActionResult::Refuse(Describe(*c) + " is not a check box");
            // A check box already in the wanted state only takes focus, and no notification is
            // sent.
            if (c->checked == action.on) {
                focus_ = c->source.id;
                return {};
            }
            return ClickControl(*c);
        case ActionKind::Set:
            if (!IsTypedInto(kind)) return ActionResult::Refuse(Describe(*c) + " takes no typing");
            // Text for a single-line control that contains CR or LF is refused.
            if (!(c->source.style & kStyleMultiline) && action.text.find_first_of("\r\n") != std::string::npos)
                return ActionResult::Refuse(Describe(*c) + " takes one line");
            focus_ = c->source.id;
            // Going through SetItemText keeps a combo's selection in step with the typed text.
            SetItemText(c->source.id, action.text);
            SendNotify(c->source.id, ui::Notify::EditChanged);
            return {};
        case ActionKind::Choose:
            if (!IsCombo(kind) && kind != ControlKind::ListView)
                return ActionResult::Refuse(Describe(*c) + " has no items to choose");
            return ChooseItems(*c, action.items);
        case ActionKind::EditItem:
            if (kind != ControlKind::ListView || !(c->source.style & kStyleEditLabels))
                return ActionResult::Refuse(Describe(*c) + " has no labels to edit");
            if (action.row < 0 || action.row >= static_cast<int>(c->items.size()))
                return ActionResult::Refuse(Describe(*c) + " has no row " + std::to_string(action.row));
            focus_ = c->source.id;
            // The dialog decides: the default OnEndLabelEdit keeps the new text, and returning
            // false leaves the row unchanged.
            if (OnEndLabelEdit(c->source.id, action.row, action.text))
                c->items[static_cast<size_t>(action.row)].text = action.text;
            return {};
        case ActionKind::Slide:
            if (kind != ControlKind::TrackBar) return ActionResult::Refuse(Describe(*c) + " is not a track bar");
            focus_ = c->source.id;
            // Example: with range 0 to 100, a value of 150 sets the position to 100. Scrolled is
            // sent even if the position did not change.
            c->position = std::clamp(action.value, c->rangeMin, c->rangeMax);
            SendNotify(c->source.id, ui::Notify::Scrolled);
            return {};
        default: return ActionResult::Refuse(std::string(ActionName(action.kind)) + " does not apply to a control");
    }
}

}  // namespace ui
