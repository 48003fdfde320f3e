// The dialog framework: modal dialogs made from templates (dialog_template.h),
// their controls addressed by id, property sheets of pages, and the hooks a
// dialog class overrides. Front ends see a dialog only through its modal
// session (session.h).
//
// A dialog class derives from Dialog and overrides what it needs:
//   OnInitDialog      controls exist; fill them (return false after setting
//                     the focus yourself)
//   DoDataExchange    binds controls to members (DataExchange), run by
//                     UpdateData
//   OnOK / OnCancel   the default ends the dialog with IDOK / IDCANCEL
//   OnCommand         a button clicked, a check box or radio button clicked,
//                     an edit's or combo's text changed, a combo's selection
//                     changed, a track bar moved
//   OnEndLabelEdit    a list-view label edited in place: true keeps the text
// A control handler (Attach) takes the notifications of one control before
// its dialog does, as a control class that handles its own messages would.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/session.h"

namespace ui {

enum : int { IDOK = 1, IDCANCEL = 2 };

enum class Notify {
    Clicked,        // push button, check box, radio button
    EditChanged,    // text typed into an edit or an editable combo
    SelChanged,     // a combo's current item or a list view's selection
    Scrolled,       // a track bar's position
};

class Dialog;

// One control's live state. Dialog code reaches it through the typed helpers
// of Dialog (ComboBox, ListView, TrackBar below).
struct Control {
    ControlTemplate source;
    std::string text;
    bool enabled = true;
    bool visible = true;
    bool bold = false;
    bool checked = false;
    std::vector<ItemState> items;
    int selection = -1;
    std::vector<std::string> columns;
    int rangeMin = 0;
    int rangeMax = 100;
    int position = 0;
};

// Takes the notifications of one control first (a control class of its
// own). Return true when handled: the dialog then does not hear of it.
class ControlHandler {
public:
    virtual ~ControlHandler() = default;
    // Called when the control is attached to its dialog (the dialog exists).
    virtual void OnAttach(Dialog& dialog, int id) { (void)dialog, (void)id; }
    virtual bool OnNotify(Dialog& dialog, int id, Notify code) {
        (void)dialog, (void)id, (void)code;
        return false;
    }
};

// Combo box operations, by index; item data is a number.
class ComboBox {
public:
    ComboBox(Dialog& dialog, int id) : dialog_(dialog), id_(id) {}
    // Adds at the end, or in text order for a SORT combo; returns the index.
    int AddString(const std::string& text, long long data = 0);
    int GetCount() const;
    int GetCurSel() const;
    // -1 clears the selection; an index out of range does too.
    void SetCurSel(int index);
    long long GetItemData(int index) const;  // 0 for an index out of range
    void SetItemData(int index, long long data);
    std::string GetItemText(int index) const;
    // The first item with this data, or -1.
    int FindData(long long data) const;
    void ResetContent();

private:
    Control* control() const;
    Dialog& dialog_;
    int id_;
};

// List view operations: rows with one text each; several may be selected.
class ListView {
public:
    ListView(Dialog& dialog, int id) : dialog_(dialog), id_(id) {}
    void SetColumns(std::vector<std::string> columns);
    int InsertItem(int index, const std::string& text);
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const;
    std::string GetItemText(int index) const;
    void SetItemText(int index, const std::string& text);
    bool IsSelected(int index) const;
    void SetSelected(int index, bool selected);
    int GetSelectedCount() const;
    // The first row, from start, whose text equals text ignoring ASCII case;
    // -1 when none does.
    int FindItem(const std::string& text, int start = 0) const;

private:
    Control* control() const;
    Dialog& dialog_;
    int id_;
};

class TrackBar {
public:
    TrackBar(Dialog& dialog, int id) : dialog_(dialog), id_(id) {}
    void SetRange(int low, int high);
    void SetPos(int position);  // kept inside the range
    int GetPos() const;

private:
    Control* control() const;
    Dialog& dialog_;
    int id_;
};

// Data exchange between controls and a dialog's members (UpdateData). Each
// call copies one way: from the control when saving, to it otherwise.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saving) : dialog_(dialog), saving_(saving) {}
    bool saving() const { return saving_; }
    void Check(int id, int& value);                // 0 or 1
    void Radio(int firstId, int& index);           // index in the group, -1 for none
    void Text(int id, std::string& value);
    void ComboIndex(int id, int& index);
    void Slider(int id, int& position);
    // Reads a whole number in [low, high]; out of range or not a number
    // fails the exchange with message (a message box) and focuses the
    // control.
    void Int(int id, int& value, int low, int high, const std::string& message);
    bool failed() const { return failed_; }

private:
    Dialog& dialog_;
    bool saving_;
    bool failed_ = false;
};

class Dialog {
public:
    // templateId names an RT_DIALOG resource of module.
    Dialog(win::HMODULE module, int templateId, win::HWND parent = nullptr);
    // A dialog from a template already in hand (a front end's own dialogs,
    // tests).
    explicit Dialog(DialogTemplate dialogTemplate, win::HWND parent = nullptr);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog modally; IDOK, IDCANCEL (also when nobody answers), or
    // -1 when the template cannot be loaded.
    int DoModal();
    void EndDialog(int result);
    bool IsOpen() const { return created_ && !ended_; }
    win::HWND Parent() const { return parent_; }
    int TemplateId() const { return templateId_; }
    const std::string& Caption() const { return caption_; }

    // Attaches a handler to one control (before DoModal or in OnInitDialog);
    // the dialog does not own it.
    void Attach(int id, ControlHandler& handler);

    // Controls by id; null when the dialog has no such control.
    Control* FindControl(int id);
    const Control* FindControl(int id) const;
    void SetItemText(int id, const std::string& text);
    std::string GetItemText(int id) const;
    void CheckButton(int id, bool checked);
    bool IsChecked(int id) const;
    // Checks id and clears every other radio button from first to last.
    void CheckRadioButton(int firstId, int lastId, int id);
    // The checked radio button from first to last, or 0.
    int GetCheckedRadioButton(int firstId, int lastId) const;
    void EnableItem(int id, bool enabled);
    bool IsItemEnabled(int id) const;
    void ShowItem(int id, bool visible);
    void SetBold(int id, bool bold);
    void SetFocusTo(int id);
    int Focus() const { return focus_; }
    ComboBox Combo(int id) { return {*this, id}; }
    ListView List(int id) { return {*this, id}; }
    TrackBar Track(int id) { return {*this, id}; }

    // Runs DoDataExchange; false when a validation failed.
    bool UpdateData(bool saveAndValidate = true);

    // What front ends see of the controls.
    std::vector<ControlState> ControlStates() const;
    // Fills a session's description with this dialog's template (id, font,
    // size), focus and controls.
    void DescribeIn(DialogState& state) const;
    // Performs one user action on a control of this dialog.
    ActionResult ApplyControlAction(const UserAction& action);

    // Creates the controls from the template and runs OnInitDialog; used by
    // DoModal and by property sheets. False when the template is missing.
    bool Create();
    bool Created() const { return created_; }
    // Loads the template without creating the dialog (a sheet names its tabs
    // from its pages' captions); false when it is missing.
    bool LoadTemplate();
    const DialogTemplate& Template() const { return template_; }

protected:
    // The default fills the controls from the members (UpdateData(false)).
    virtual bool OnInitDialog() {
        UpdateData(false);
        return true;
    }
    virtual void DoDataExchange(DataExchange& exchange) { (void)exchange; }
    virtual void OnOK() {
        if (UpdateData(true)) EndDialog(IDOK);
    }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    virtual void OnCommand(int id, Notify code) { (void)id, (void)code; }
    virtual bool OnEndLabelEdit(int id, int row, const std::string& text) {
        (void)id, (void)row, (void)text;
        return true;
    }

private:
    friend class DialogSession;
    friend class DataExchange;
    friend class PropertySheet;
    void SendNotify(int id, Notify code);
    Control* ResolveTarget(const UserAction& action, std::string& refusal);
    ActionResult ClickControl(Control& control);
    ActionResult ChooseItems(Control& control, const std::vector<std::string>& items);
    void SetDefaultFocus();
    // The indexes of the radio buttons of the group the control at index
    // belongs to.
    std::vector<size_t> RadioGroup(size_t index) const;
    size_t IndexOf(const Control& control) const;

    win::HMODULE module_;
    int templateId_;
    win::HWND parent_;
    DialogTemplate template_;
    bool templateLoaded_ = false;
    std::string caption_;
    std::vector<Control> controls_;
    std::vector<std::pair<int, ControlHandler*>> handlers_;
    int focus_ = 0;
    bool created_ = false;
    bool ended_ = false;
    int result_ = IDCANCEL;
};

// One page of a property sheet: a dialog whose template is the page. The
// caption of the template is the tab's name.
class PropertyPage : public Dialog {
public:
    PropertyPage(win::HMODULE module, int templateId) : Dialog(module, templateId) {}
    explicit PropertyPage(DialogTemplate dialogTemplate) : Dialog(std::move(dialogTemplate)) {}
    // The sheet's OK, for every page that was shown.
    virtual void OnPageOK() {}
    // Leaving the page (another tab, or OK): false keeps it.
    virtual bool OnKillActive() { return UpdateData(true); }
    virtual void OnSetActive() {}
};

// A modal property sheet: pages in tabs, each created (and initialised) the
// first time it is shown; OK runs OnPageOK of every created page, Cancel of
// none. Its buttons are OK, Cancel and Apply; no page marks itself modified,
// so Apply stays disabled.
class PropertySheet {
public:
    PropertySheet(std::string caption, win::HWND parent = nullptr);
    virtual ~PropertySheet() = default;
    PropertySheet(const PropertySheet&) = delete;
    PropertySheet& operator=(const PropertySheet&) = delete;

    // The sheet does not own its pages; they must outlive DoModal.
    void AddPage(PropertyPage& page);
    // IDOK or IDCANCEL; -1 when the first page cannot be created.
    int DoModal();
    // Shows page index (creating it when first shown); false when the page
    // that is up refuses to be left or cannot be created.
    bool SetActivePage(int index);
    int ActivePage() const { return active_; }
    const std::string& Caption() const { return caption_; }

private:
    friend class SheetSession;
    void PressOK();
    void PressCancel();

    std::string caption_;
    win::HWND parent_;
    std::vector<PropertyPage*> pages_;
    int active_ = -1;
    bool ended_ = false;
    int result_ = IDCANCEL;
};

}  // namespace ui
