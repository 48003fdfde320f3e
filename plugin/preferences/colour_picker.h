// The colour picker: an owner-drawn drop-down list of twelve named colours
// and "Custom...", which opens the colour chooser. It knows nothing of pens:
// its dialog selects a colour into it when it opens and reads the chosen
// colour back on OK.
#pragma once

#include <array>

#include "platform/ui/dialog.h"
#include "sdk/types.h"

namespace scribova {

struct NamedColour {
    const char* name;
    ASUns32 color;  // 0x00BBGGRR
};

inline constexpr std::array<NamedColour, 12> kColourList = {{
    {"Black", 0x000000},
    {"White", 0xFFFFFF},
    {"Grey", 0x7F7F7F},
    {"Red", 0x0000FF},
    {"Orange", 0x007FFF},
    {"Yellow", 0x00FFFF},
    {"Green", 0x00FF00},
    {"Dark Green", 0x008000},
    {"Lime", 0x2DFF00},
    {"Cyan", 0xFFFF00},
    {"Blue", 0xFF0000},
    {"Magenta", 0xFF00FF},
}};

inline constexpr const char* kCustomColourItem = "Custom...";
inline constexpr const char* kCurrentColourItem = "Current";

class CColourPickerCB : public ui::ControlHandler {
public:
    // Attaches the picker to control id of the dialog (now, or when the
    // dialog is created).
    void Attach(ui::Dialog& dialog, int id);
    // Selects the first item of this colour, adding "Current" when none has
    // it.
    void SelectColour(ASUns32 color);
    // The colour of the current item (0 without one).
    ASUns32 GetColour() const;

    void OnAttach(ui::Dialog& dialog, int id) override;
    bool OnNotify(ui::Dialog& dialog, int id, ui::Notify code) override;

private:
    ui::Dialog* dialog_ = nullptr;
    int id_ = 0;
};

}  // namespace scribova
