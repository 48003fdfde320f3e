// The typed helpers over a dialog's controls: combo boxes, list views and
// track bars, read and changed through the dialog's control states.
#include <algorithm>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_text.h"

namespace ui {

using dialog_text::AsciiLower;

// Every helper looks its control up by id on each call, so an unknown id makes each operation do
// nothing or return an empty value (-1, 0 or an empty string).
Control* ComboBox::control() const { return dialog_.FindControl(id_); }

int ComboBox::AddString(const std::string& text, long long data) {
    Control* c = control();
    if (c == nullptr) return -1;
    ItemState item{text, data, false};
    // In a SORT combo, upper_bound with a case-insensitive order puts the new item after its
    // equals. Adding "banana" to "apple", "Pear" gives index 1.
    if (c->source.style & kStyleSort) {
        const auto at = std::upper_bound(c->items.begin(), c->items.end(), item, [](const ItemState& a, const ItemState& b) {
            return AsciiLower(a.text) < AsciiLower(b.text);
        });
        const int index = static_cast<int>(at - c->items.begin());
        c->items.insert(at, item);
        // Shifting the selection keeps the same item selected after an insert at or before it.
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
        // A plain ComboBox keeps its typed text when its selection is cleared; other combo kinds
        // clear their text.
        if (c->source.kind != ControlKind::ComboBox) c->text.clear();
        return;
    }
    c->selection = index;
    // Selecting an item copies its text into the control's text.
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
        // Text is cleared by the same rule as in SetCurSel.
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
    // The index is clamped: -1 inserts at the front and a value past the end appends. The returned
    // index is where the row actually went.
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
    // A negative start is treated as 0.
    for (int i = std::max(start, 0); i < static_cast<int>(c->items.size()); ++i)
        if (AsciiLower(c->items[static_cast<size_t>(i)].text) == wanted) return i;
    return -1;
}

Control* TrackBar::control() const { return dialog_.FindControl(id_); }

void TrackBar::SetRange(int low, int high) {
    Control* c = control();
    if (c == nullptr) return;
    // Reversed bounds are swapped, so SetRange(10, 0) gives 0 to 10, and the current position is
    // pulled into the new range.
    c->rangeMin = std::min(low, high);
    c->rangeMax = std::max(low, high);
    c->position = std::clamp(c->position, c->rangeMin, c->rangeMax);
}

void TrackBar::SetPos(int position) {
    // The position is clamped to the current range (0 to 100 by default), so call SetRange before
    // SetPos.
    if (Control* c = control()) c->position = std::clamp(position, c->rangeMin, c->rangeMax);
}

int TrackBar::GetPos() const {
    const Control* c = control();
    return c ? c->position : 0;
}

}  // namespace ui
