// Property sheets: pages of dialogs under tabs, run as one modal session.
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_text.h"

namespace ui {

using dialog_text::AsciiLower;

// Adapts a PropertySheet to the modal runner: State describes the sheet plus its active page, and
// Apply sends each action either to the sheet's buttons or to the active page. It holds a
// reference, so it lives only inside DoModal.
class SheetSession : public ModalSession {
public:
    explicit SheetSession(PropertySheet& sheet) : sheet_(sheet) {}

    DialogState State() const override {
        DialogState s;
        s.kind = SessionKind::Sheet;
        s.caption = sheet_.caption_;
        // The depth is this session's 1-based place among the open sessions, and 0 if it is not
        // listed.
        s.depth = SessionDepth(this);
        for (PropertyPage* page : sheet_.pages_) s.pages.push_back(page->Caption());
        if (PropertyPage* page = Active()) {
            s.page = page->Caption();
            page->DescribeIn(s);
        }
        // Apply is always described as disabled, matching SheetButton's refusal to press it.
        s.buttons = {{IDOK, "OK", true}, {IDCANCEL, "Cancel", true}, {kApply, "Apply", false}};
        return s;
    }

    ActionResult Apply(const UserAction& action) override {
        switch (action.kind) {
            case ActionKind::Ok: sheet_.PressOK(); return {};
            case ActionKind::Cancel: sheet_.PressCancel(); return {};
            case ActionKind::Tab: return Tab(action.text);
            case ActionKind::Colour:
            // Colour and File actions belong to chooser sessions, so a sheet refuses them.
            case ActionKind::File: return ActionResult::Refuse("\"" + sheet_.caption_ + "\" is not a chooser");
            case ActionKind::Click:
                if (const int button = SheetButton(action)) {
                    if (button == IDOK) sheet_.PressOK();
                    else if (button == IDCANCEL) sheet_.PressCancel();
                    else return ActionResult::Refuse("the Apply button is disabled");
                    return {};
                }
                // A click that names no sheet button goes on to the active page like any other
                // control action.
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

    // active_ is -1 before the first page is shown, which gives null here.
    PropertyPage* Active() const {
        return sheet_.active_ >= 0 ? sheet_.pages_[static_cast<size_t>(sheet_.active_)] : nullptr;
    }

    // The sheet's own button a click names, unless the page has a control
    // of that id or label.
    int SheetButton(const UserAction& action) const {
        PropertyPage* page = Active();
        // A click by id goes to the page first: if the page has a control with id 1, a click on id
        // 1 reaches that control and not OK. A click by label is matched ignoring ASCII case
        // against the sheet's own labels only.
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

    // Pass 0 matches captions exactly and pass 1 ignores ASCII case, so an exact match wins. With
    // pages "general" and "General", the name "General" picks the second page.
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

// The template is loaded as the page is added. The sheet keeps only a pointer, so the page must
// outlive the sheet's use of it.
void PropertySheet::AddPage(PropertyPage& page) {
    page.LoadTemplate();
    pages_.push_back(&page);
}

// The steps run in order: check the index, treat the current page as done, let the old page veto
// leaving, create the new page only when first needed, then switch. If Create fails, the old page
// has already passed OnKillActive but stays active.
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

// Returns -1 when there are no pages or the first page cannot be shown. Otherwise it returns
// result_, which is IDOK only after a PressOK that succeeds.
int PropertySheet::DoModal() {
    ended_ = false;
    result_ = IDCANCEL;
    active_ = -1;
    if (pages_.empty() || !SetActivePage(0)) return -1;
    SheetSession session(*this);
    RunModalSession(session);
    return result_;
}

// A veto from the active page leaves the sheet open. After that, OnPageOK runs on every created
// page in the order the pages were added, not just on the active page.
void PropertySheet::PressOK() {
    if (active_ >= 0 && !pages_[static_cast<size_t>(active_)]->OnKillActive()) return;
    for (PropertyPage* page : pages_)
        if (page->Created()) page->OnPageOK();
    result_ = IDOK;
    ended_ = true;
}

// Cancel asks no page anything and cannot be vetoed.
void PropertySheet::PressCancel() {
    result_ = IDCANCEL;
    ended_ = true;
}

}  // namespace ui
