#include "platform/ui/dialog.h"

#include <algorithm>
#include <charconv>

#include "platform/win/msgbox.h"

namespace ui {
namespace {

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A label as the user reads it: without the '&' that marks its access key.
std::string Label(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

bool ParseIndex(const std::string& text, int& index) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, index);
    return ec == std::errc() && p == end;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool Focusable(const Control& c) {
    switch (c.source.kind) {
        case ControlKind::Text:
        case ControlKind::CentredText:
        case ControlKind::Icon:
        case ControlKind::GroupBox: return false;
        default: return c.enabled && c.visible && c.source.id != -1 && !(c.source.style & kStyleNoTabStop);
    }
}

std::string Describe(const Control& c) {
    return std::string(KindName(c.source.kind)) + " " + std::to_string(c.source.id);
}

}  // namespace

// ---- The modal session of a dialog -----------------------------------------------

class DialogSession : public ModalSession {
public:
    explicit DialogSession(Dialog& dialog) : dialog_(dialog) {}

    DialogState State() const override {
        DialogState s;
        s.kind = SessionKind::Dialog;
        const DialogTemplate& t = dialog_.Template();
        s.templateId = t.id;
        s.caption = dialog_.Caption();
        s.fontName = t.fontName;
        s.fontSize = t.fontSize;
        s.width = t.width;
        s.height = t.height;
        s.depth = SessionDepth(this);
        s.focus = dialog_.Focus();
        s.controls = dialog_.ControlStates();
        return s;
    }

    ActionResult Apply(const UserAction& action) override {
        switch (action.kind) {
            case ActionKind::Ok: {
                Control* ok = dialog_.FindControl(IDOK);
                if (ok == nullptr) {
                    dialog_.OnOK();
                    return {};
                }
                if (!ok->enabled || !ok->visible) return ActionResult::Refuse("the OK button is disabled");
                return dialog_.ClickControl(*ok);
            }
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
    void Abandon() override { dialog_.EndDialog(IDCANCEL); }

private:
    Dialog& dialog_;
};

// ---- Typed control helpers ---------------------------------------------------------

Control* ComboBox::control() const { return dialog_.FindControl(id_); }

int ComboBox::AddString(const std::string& text, long long data) {
    Control* c = control();
    if (c == nullptr) return -1;
    ItemState item{text, data, false};
    if (c->source.style & kStyleSort) {
        const auto at = std::upper_bound(c->items.begin(), c->items.end(), item, [](const ItemState& a, const ItemState& b) {
            return AsciiLower(a.text) < AsciiLower(b.text);
        });
        const int index = static_cast<int>(at - c->items.begin());
        c->items.insert(at, item);
        if (c->selection >= index) ++c->selection;
        return index;
    }
    c->items.push_back(item);
    return static_cast<int>(c->items.size()) - 1;
}

int ComboBox::GetCount() const {
    const Control* c = control();
    return c ? static_cast<int>(c->items.size()) : 0;
}

int ComboBox::GetCurSel() const {
    const Control* c = control();
    return c ? c->selection : -1;
}

void ComboBox::SetCurSel(int index) {
    Control* c = control();
    if (c == nullptr) return;
    if (index < 0 || index >= static_cast<int>(c->items.size())) {
        c->selection = -1;
        if (c->source.kind != ControlKind::ComboBox) c->text.clear();
        return;
    }
    c->selection = index;
    c->text = c->items[static_cast<size_t>(index)].text;
}

long long ComboBox::GetItemData(int index) const {
    const Control* c = control();
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return 0;
    return c->items[static_cast<size_t>(index)].data;
}

void ComboBox::SetItemData(int index, long long data) {
    Control* c = control();
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return;
    c->items[static_cast<size_t>(index)].data = data;
}

std::string ComboBox::GetItemText(int index) const {
    const Control* c = control();
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return {};
    return c->items[static_cast<size_t>(index)].text;
}

int ComboBox::FindData(long long data) const {
    const Control* c = control();
    if (c == nullptr) return -1;
    for (size_t i = 0; i < c->items.size(); ++i)
        if (c->items[i].data == data) return static_cast<int>(i);
    return -1;
}

void ComboBox::ResetContent() {
    if (Control* c = control()) {
        c->items.clear();
        c->selection = -1;
        if (c->source.kind != ControlKind::ComboBox) c->text.clear();
    }
}

Control* ListView::control() const { return dialog_.FindControl(id_); }

void ListView::SetColumns(std::vector<std::string> columns) {
    if (Control* c = control()) c->columns = std::move(columns);
}

int ListView::InsertItem(int index, const std::string& text) {
    Control* c = control();
    if (c == nullptr) return -1;
    index = std::clamp(index, 0, static_cast<int>(c->items.size()));
    c->items.insert(c->items.begin() + index, ItemState{text, 0, false});
    return index;
}

bool ListView::DeleteItem(int index) {
    Control* c = control();
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return false;
    c->items.erase(c->items.begin() + index);
    return true;
}

void ListView::DeleteAllItems() {
    if (Control* c = control()) c->items.clear();
}

int ListView::GetItemCount() const {
    const Control* c = control();
    return c ? static_cast<int>(c->items.size()) : 0;
}

std::string ListView::GetItemText(int index) const {
    const Control* c = control();
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return {};
    return c->items[static_cast<size_t>(index)].text;
}

void ListView::SetItemText(int index, const std::string& text) {
    Control* c = control();
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return;
    c->items[static_cast<size_t>(index)].text = text;
}

bool ListView::IsSelected(int index) const {
    const Control* c = control();
    return c != nullptr && index >= 0 && index < static_cast<int>(c->items.size()) &&
           c->items[static_cast<size_t>(index)].selected;
}

void ListView::SetSelected(int index, bool selected) {
    Control* c = control();
    if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return;
    c->items[static_cast<size_t>(index)].selected = selected;
}

int ListView::GetSelectedCount() const {
    const Control* c = control();
    if (c == nullptr) return 0;
    return static_cast<int>(std::count_if(c->items.begin(), c->items.end(), [](const ItemState& i) { return i.selected; }));
}

int ListView::FindItem(const std::string& text, int start) const {
    const Control* c = control();
    if (c == nullptr) return -1;
    const std::string wanted = AsciiLower(text);
    for (int i = std::max(start, 0); i < static_cast<int>(c->items.size()); ++i)
        if (AsciiLower(c->items[static_cast<size_t>(i)].text) == wanted) return i;
    return -1;
}

Control* TrackBar::control() const { return dialog_.FindControl(id_); }

void TrackBar::SetRange(int low, int high) {
    Control* c = control();
    if (c == nullptr) return;
    c->rangeMin = std::min(low, high);
    c->rangeMax = std::max(low, high);
    c->position = std::clamp(c->position, c->rangeMin, c->rangeMax);
}

void TrackBar::SetPos(int position) {
    if (Control* c = control()) c->position = std::clamp(position, c->rangeMin, c->rangeMax);
}

int TrackBar::GetPos() const {
    const Control* c = control();
    return c ? c->position : 0;
}

// ---- Data exchange -------------------------------------------------------------------

void DataExchange::Check(int id, int& value) {
    if (saving_) value = dialog_.IsChecked(id) ? 1 : 0;
    else dialog_.CheckButton(id, value != 0);
}

void DataExchange::Radio(int firstId, int& index) {
    Control* first = dialog_.FindControl(firstId);
    if (first == nullptr) return;
    const std::vector<size_t> group = dialog_.RadioGroup(dialog_.IndexOf(*first));
    if (saving_) {
        index = -1;
        for (size_t i = 0; i < group.size(); ++i)
            if (dialog_.controls_[group[i]].checked) index = static_cast<int>(i);
        return;
    }
    for (size_t i = 0; i < group.size(); ++i) dialog_.controls_[group[i]].checked = static_cast<int>(i) == index;
}

void DataExchange::Text(int id, std::string& value) {
    if (saving_) value = dialog_.GetItemText(id);
    else dialog_.SetItemText(id, value);
}

void DataExchange::ComboIndex(int id, int& index) {
    if (saving_) index = dialog_.Combo(id).GetCurSel();
    else dialog_.Combo(id).SetCurSel(index);
}

void DataExchange::Slider(int id, int& position) {
    if (saving_) position = dialog_.Track(id).GetPos();
    else dialog_.Track(id).SetPos(position);
}

void DataExchange::Int(int id, int& value, int low, int high, const std::string& message) {
    if (!saving_) {
        dialog_.SetItemText(id, std::to_string(value));
        return;
    }
    if (failed_) return;
    int parsed = 0;
    if (!ParseIndex(Trimmed(dialog_.GetItemText(id)), parsed) || parsed < low || parsed > high) {
        failed_ = true;
        win::MessageBox(nullptr, message.c_str(), dialog_.Caption().c_str(), win::MB_OK | win::MB_ICONWARNING);
        dialog_.SetFocusTo(id);
        return;
    }
    value = parsed;
}

// ---- Dialog ----------------------------------------------------------------------------

Dialog::Dialog(win::HMODULE module, int templateId, win::HWND parent)
    : module_(module), templateId_(templateId), parent_(parent) {}

Dialog::Dialog(DialogTemplate dialogTemplate, win::HWND parent)
    : module_(nullptr), templateId_(dialogTemplate.id), parent_(parent), template_(std::move(dialogTemplate)),
      templateLoaded_(true) {
    caption_ = template_.caption;
}

Dialog::~Dialog() = default;

bool Dialog::LoadTemplate() {
    if (templateLoaded_) return true;
    std::optional<DialogTemplate> loaded = LoadDialogTemplate(module_, templateId_);
    if (!loaded) return false;
    template_ = std::move(*loaded);
    caption_ = template_.caption;
    templateLoaded_ = true;
    return true;
}

bool Dialog::Create() {
    if (!LoadTemplate()) return false;
    controls_.clear();
    for (const ControlTemplate& t : template_.controls) {
        Control c;
        c.source = t;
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
    for (auto& [id, handler] : handlers_) handler->OnAttach(*this, id);
    if (OnInitDialog()) SetDefaultFocus();
    return true;
}

int Dialog::DoModal() {
    if (!Create()) return -1;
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
    handlers_.emplace_back(id, &handler);
    if (created_) handler.OnAttach(*this, id);
}

Control* Dialog::FindControl(int id) {
    if (id == -1) return nullptr;
    for (Control& c : controls_)
        if (c.source.id == id) return &c;
    return nullptr;
}

const Control* Dialog::FindControl(int id) const { return const_cast<Dialog*>(this)->FindControl(id); }

size_t Dialog::IndexOf(const Control& control) const { return static_cast<size_t>(&control - controls_.data()); }

void Dialog::SetItemText(int id, const std::string& text) {
    Control* c = FindControl(id);
    if (c == nullptr) return;
    c->text = text;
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

void Dialog::CheckRadioButton(int firstId, int lastId, int id) {
    for (Control& c : controls_)
        if (c.source.id >= firstId && c.source.id <= lastId && c.source.kind == ControlKind::RadioButton)
            c.checked = c.source.id == id;
}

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
    if (FindControl(id) != nullptr) focus_ = id;
}

void Dialog::SetDefaultFocus() {
    for (const Control& c : controls_)
        if (Focusable(c)) {
            focus_ = c.source.id;
            return;
        }
}

bool Dialog::UpdateData(bool saveAndValidate) {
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
    std::vector<size_t> group;
    for (size_t i = first; i < controls_.size(); ++i) {
        if (i > first && (controls_[i].source.style & kStyleGroup)) break;
        if (controls_[i].source.kind == ControlKind::RadioButton) group.push_back(i);
    }
    return group;
}

void Dialog::SendNotify(int id, ui::Notify code) {
    for (auto& [handlerId, handler] : handlers_)
        if (handlerId == id && handler->OnNotify(*this, id, code)) return;
    OnCommand(id, code);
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
    focus_ = id;
    switch (c.source.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultButton:
            if (id == IDOK) OnOK();
            else if (id == IDCANCEL) OnCancel();
            else SendNotify(id, ui::Notify::Clicked);
            return {};
        case ControlKind::CheckBox:
            c.checked = !c.checked;
            SendNotify(id, ui::Notify::Clicked);
            return {};
        case ControlKind::RadioButton: {
            for (size_t i : RadioGroup(IndexOf(c))) controls_[i].checked = false;
            c.checked = true;
            SendNotify(id, ui::Notify::Clicked);
            return {};
        }
        default: return ActionResult::Refuse(Describe(c) + " is not a button");
    }
}

ActionResult Dialog::ChooseItems(Control& c, const std::vector<std::string>& wanted) {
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
        if (index < 0) return ActionResult::Refuse(Describe(c) + " has no item \"" + text + "\"");
        rows.push_back(index);
    }
    if (rows.empty()) return ActionResult::Refuse("choose what?");
    focus_ = c.source.id;
    if (c.source.kind == ControlKind::ListView) {
        for (ItemState& item : c.items) item.selected = false;
        for (int row : rows) c.items[static_cast<size_t>(row)].selected = true;
        c.selection = rows.back();
    } else {
        if (rows.size() != 1) return ActionResult::Refuse(Describe(c) + " takes one item");
        c.selection = rows[0];
        c.text = c.items[static_cast<size_t>(rows[0])].text;
    }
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
                if (!action.on) return ActionResult::Refuse(Describe(*c) + ": choose another button of its group instead");
                return ClickControl(*c);
            }
            if (kind != ControlKind::CheckBox) return ActionResult::Refuse(Describe(*c) + " is not a check box");
            if (c->checked == action.on) {
                focus_ = c->source.id;
                return {};
            }
            return ClickControl(*c);
        case ActionKind::Set:
            if (!IsTypedInto(kind)) return ActionResult::Refuse(Describe(*c) + " takes no typing");
            if (!(c->source.style & kStyleMultiline) && action.text.find_first_of("\r\n") != std::string::npos)
                return ActionResult::Refuse(Describe(*c) + " takes one line");
            focus_ = c->source.id;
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
            if (OnEndLabelEdit(c->source.id, action.row, action.text))
                c->items[static_cast<size_t>(action.row)].text = action.text;
            return {};
        case ActionKind::Slide:
            if (kind != ControlKind::TrackBar) return ActionResult::Refuse(Describe(*c) + " is not a track bar");
            focus_ = c->source.id;
            c->position = std::clamp(action.value, c->rangeMin, c->rangeMax);
            SendNotify(c->source.id, ui::Notify::Scrolled);
            return {};
        default: return ActionResult::Refuse(std::string(ActionName(action.kind)) + " does not apply to a control");
    }
}

// ---- Property sheets ----------------------------------------------------------------

class SheetSession : public ModalSession {
public:
    explicit SheetSession(PropertySheet& sheet) : sheet_(sheet) {}

    DialogState State() const override {
        DialogState s;
        s.kind = SessionKind::Sheet;
        s.caption = sheet_.caption_;
        s.depth = SessionDepth(this);
        for (PropertyPage* page : sheet_.pages_) s.pages.push_back(page->Caption());
        if (PropertyPage* page = Active()) {
            const DialogTemplate& t = page->Template();
            s.templateId = t.id;
            s.page = page->Caption();
            s.fontName = t.fontName;
            s.fontSize = t.fontSize;
            s.width = t.width;
            s.height = t.height;
            s.focus = page->Focus();
            s.controls = page->ControlStates();
        }
        s.buttons = {{IDOK, "OK", true}, {IDCANCEL, "Cancel", true}, {kApply, "Apply", false}};
        return s;
    }

    ActionResult Apply(const UserAction& action) override {
        switch (action.kind) {
            case ActionKind::Ok: sheet_.PressOK(); return {};
            case ActionKind::Cancel: sheet_.PressCancel(); return {};
            case ActionKind::Tab: return Tab(action.text);
            case ActionKind::Colour:
            case ActionKind::File: return ActionResult::Refuse("\"" + sheet_.caption_ + "\" is not a chooser");
            case ActionKind::Click:
                if (const int button = SheetButton(action)) {
                    if (button == IDOK) sheet_.PressOK();
                    else if (button == IDCANCEL) sheet_.PressCancel();
                    else return ActionResult::Refuse("the Apply button is disabled");
                    return {};
                }
                [[fallthrough]];
            default: {
                PropertyPage* page = Active();
                if (page == nullptr) return ActionResult::Refuse("no page is shown");
                return page->ApplyControlAction(action);
            }
        }
    }

    bool Ended() const override { return sheet_.ended_; }
    void Abandon() override { sheet_.PressCancel(); }

private:
    static constexpr int kApply = 0x3021;

    PropertyPage* Active() const {
        return sheet_.active_ >= 0 ? sheet_.pages_[static_cast<size_t>(sheet_.active_)] : nullptr;
    }

    // The sheet's own button a click names, unless the page has a control
    // of that id or label.
    int SheetButton(const UserAction& action) const {
        PropertyPage* page = Active();
        if (action.id != 0) {
            if (page != nullptr && page->FindControl(action.id) != nullptr) return 0;
            return action.id == IDOK || action.id == IDCANCEL || action.id == kApply ? action.id : 0;
        }
        const std::string label = AsciiLower(action.text);
        if (label == "ok") return IDOK;
        if (label == "cancel") return IDCANCEL;
        if (label == "apply") return kApply;
        return 0;
    }

    ActionResult Tab(const std::string& name) {
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < sheet_.pages_.size(); ++i) {
                const std::string& caption = sheet_.pages_[i]->Caption();
                if (pass == 0 ? caption == name : AsciiLower(caption) == AsciiLower(name)) {
                    if (!sheet_.SetActivePage(static_cast<int>(i)))
                        return ActionResult::Refuse("the page \"" + Active()->Caption() + "\" cannot be left now");
                    return {};
                }
            }
        return ActionResult::Refuse("\"" + sheet_.caption_ + "\" has no page \"" + name + "\"");
    }

    PropertySheet& sheet_;
};

PropertySheet::PropertySheet(std::string caption, win::HWND parent) : caption_(std::move(caption)), parent_(parent) {}

void PropertySheet::AddPage(PropertyPage& page) {
    page.LoadTemplate();
    pages_.push_back(&page);
}

bool PropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
    if (index == active_) return true;
    if (active_ >= 0 && !pages_[static_cast<size_t>(active_)]->OnKillActive()) return false;
    PropertyPage& page = *pages_[static_cast<size_t>(index)];
    if (!page.Created() && !page.Create()) return false;
    active_ = index;
    page.OnSetActive();
    return true;
}

int PropertySheet::DoModal() {
    ended_ = false;
    result_ = IDCANCEL;
    active_ = -1;
    if (pages_.empty() || !SetActivePage(0)) return -1;
    SheetSession session(*this);
    RunModalSession(session);
    return result_;
}

void PropertySheet::PressOK() {
    if (active_ >= 0 && !pages_[static_cast<size_t>(active_)]->OnKillActive()) return;
    for (PropertyPage* page : pages_)
        if (page->Created()) page->OnPageOK();
    result_ = IDOK;
    ended_ = true;
}

void PropertySheet::PressCancel() {
    result_ = IDCANCEL;
    ended_ = true;
}

}  // namespace ui
