// Data exchange: moving a dialog's values into its controls and back, with the
// check of a whole number's range (a warning box names the field's rule).
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_text.h"
#include "platform/win/msgbox.h"

namespace ui {

// Saving writes exactly 1 or 0 from the check state; loading treats any non-zero value as checked.
void DataExchange::Check(int id, int& value) {
    if (saving_) value = dialog_.IsChecked(id) ? 1 : 0;
    else dialog_.CheckButton(id, value != 0);
}

// The group is found from the position of the first control, so any radio button of the group
// works as firstId; an unknown id leaves index and the buttons untouched. Saving gives the
// position within the group of the last checked button, or -1 when none is checked; loading checks
// only the button at that position, so -1 or an out-of-range index clears all.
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
    // After one Int has failed, later Int calls in the same exchange do nothing, so only one
    // warning box appears and focus stays on the first bad field.
    if (failed_) return;
    int parsed = 0;
    // Example with low 1 and high 10: the text " 12 " trims to "12" and parses, but 12 exceeds 10,
    // so the exchange fails and value keeps its old number.
    if (!dialog_text::ParseIndex(dialog_text::Trimmed(dialog_.GetItemText(id)), parsed) || parsed < low || parsed > high) {
        failed_ = true;
        win::MessageBox(nullptr, message.c_str(), dialog_.Caption().c_str(), win::MB_OK | win::MB_ICONWARNING);
        dialog_.SetFocusTo(id);
        return;
    }
    value = parsed;
}

}  // namespace ui
