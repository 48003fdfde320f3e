/*
 * Fills an owner-drawn combo with the named colours plus a custom item, and keeps the dialog and
 * control id given at attach time so that SelectColour and GetColour can reach the combo later.
 * Before attaching, SelectColour does nothing and GetColour returns 0. Each item's data is its
 * colour, and picking the custom item opens the chooser and stores the chosen colour in that item.
 */
#include "plugin/preferences/colour_picker.h"

#include <string>

#include "platform/ui/common_dialogs.h"

namespace scribova {

void CColourPickerCB::Attach(ui::Dialog& dialog, int id) { dialog.Attach(id, *this); }

void CColourPickerCB::OnAttach(ui::Dialog& dialog, int id) {
    dialog_ = &dialog;
    id_ = id;
    ui::ComboBox combo = dialog.Combo(id);
    combo.ResetContent();
    for (const NamedColour& colour : kColourList) combo.AddString(colour.name, colour.color);
    combo.AddString(kCustomColourItem, 0xFFFFFF);
    combo.SetCurSel(0);
}

void CColourPickerCB::SelectColour(ASUns32 color) {
    if (dialog_ == nullptr) return;
    ui::ComboBox combo = dialog_->Combo(id_);
    int index = combo.FindData(color);
    // Each call with a colour that no item holds appends a further "Current" item; a later call
    // with the same colour finds that item instead.
    if (index < 0) index = combo.AddString(kCurrentColourItem, color);
    combo.SetCurSel(index);
}

ASUns32 CColourPickerCB::GetColour() const {
    if (dialog_ == nullptr) return 0;
    ui::ComboBox combo = dialog_->Combo(id_);
    return static_cast<ASUns32>(combo.GetItemData(combo.GetCurSel()));
}

bool CColourPickerCB::OnNotify(ui::Dialog& dialog, int id, ui::Notify code) {
    if (code != ui::Notify::SelChanged) return false;
    ui::ComboBox combo = dialog.Combo(id);
    const int index = combo.GetCurSel();
    if (combo.GetItemText(index) == kCustomColourItem) {
        // The chooser starts at black; Cancel leaves the item as it was.
        if (const std::optional<unsigned> chosen = ui::ChooseColour(0x000000)) combo.SetItemData(index, *chosen);
    }
    return false;  // the dialog hears of the change too
}

}  // namespace scribova
