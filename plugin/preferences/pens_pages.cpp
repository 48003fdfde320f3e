// The Pens and Highlighters pages of the preferences sheet.
#include <cstdlib>
#include <string>

#include "plugin/host/binding.h"
#include "plugin/preferences/pages.h"
#include "plugin/settings/settings.h"

namespace scribova {
namespace {

constexpr int kPensPage = 107;
constexpr int kHighlightersPage = 1022;
// Per-row controls have consecutive ids on both pages: row r uses width combo 1035+r, colour
// picker 1040+r and track bar 1045+r.
constexpr int kFirstWidthCombo = 1035;
constexpr int kFirstColourPicker = 1040;
constexpr int kFirstTrackBar = 1045;
constexpr int kInkPoolingCheck = 1029;
constexpr int kLineGraphicsRadio = 1065;
constexpr int kPencilRadio = 1066;
constexpr int kHighlightAnnotsCheck = 1064;

// Both pages have five rows, matching the five entries of kWritingPens and kHighlighterPens.
constexpr int kPensRows = 5;

// The whole number a width field starts with, as the framework reads one (0
// when it starts with none).
int LeadingInteger(const std::string& text) { return std::atoi(text.c_str()); }

// Item data is the width itself. The field text is set after filling, so a current width of 7
// shows "7" even though the list offers only the values given.
void FillWidthCombo(ui::Dialog& page, int id, std::initializer_list<int> widths, ASInt32 current) {
    ui::ComboBox combo = page.Combo(id);
    combo.ResetContent();
    for (int width : widths) combo.AddString(std::to_string(width), width);
    // Whatever the width, the field shows it, even when the list lacks it.
    page.SetItemText(id, std::to_string(current));
}

}  // namespace

// ---- Pens ---------------------------------------------------------------------

CPropertyPagePenWidth::CPropertyPagePenWidth() : ui::PropertyPage(ModuleInstance(), kPensPage) {
    // The pickers are attached while the page window may not exist yet; each fills its combo when
    // the framework attaches it.
    for (int row = 0; row < kPensRows; ++row) pickers_[row].Attach(*this, kFirstColourPicker + row);
}

bool CPropertyPagePenWidth::OnInitDialog() {
    for (int row = 0; row < kPensRows; ++row) {
        const PenRecord pen = PenOrZero(kWritingPens[row]);
        FillWidthCombo(*this, kFirstWidthCombo + row, {1, 2, 3, 4, 5}, pen.width);
        pickers_[row].SelectColour(pen.color);
    }
    const InkingSettings& settings = Settings();
    // useInkPooling_ mirrors the check box as 0 or 1.
    useInkPooling_ = settings.useInkPooling ? 1 : 0;
    CheckButton(kInkPoolingCheck, useInkPooling_ != 0);
    // Exactly one of the two radios is checked: line graphics when lines are saved as paths,
    // pencil otherwise.
    CheckRadioButton(kLineGraphicsRadio, kPencilRadio, settings.saveLinesAsPath ? kLineGraphicsRadio : kPencilRadio);
    // A locked output type leaves the choice visible but unchangeable.
    if (settings.outputTypeLocked) {
        EnableItem(kLineGraphicsRadio, false);
        EnableItem(kPencilRadio, false);
    }
    return true;
}

void CPropertyPagePenWidth::OnPageOK() {
    InkingSettings& settings = Settings();
    useInkPooling_ = IsChecked(kInkPoolingCheck) ? 1 : 0;
    settings.useInkPooling = useInkPooling_ != 0;
    // A locked choice sits in the disabled buttons and is written back as is.
    settings.saveLinesAsPath = IsChecked(kLineGraphicsRadio);
    // Rows 0, 1, 3, 2, 4: pens 0, 1, 3, 2, 9.
    for (int row : {0, 1, 3, 2, 4}) SetPenColor(kWritingPens[row], pickers_[row].GetColour());
    for (int row = 0; row < kPensRows; ++row) {
        // A width outside 1 to 25 becomes 1: "30" gives 1, "3.5" reads as 3, and an empty field
        // reads as 0 and so gives 1.
        const int width = LeadingInteger(GetItemText(kFirstWidthCombo + row));
        SetPenWidth(kWritingPens[row], width >= 1 && width <= 25 ? width : 1);
    }
}

// ---- Highlighters ---------------------------------------------------------------

CPropPageHighlighters::CPropPageHighlighters() : ui::PropertyPage(ModuleInstance(), kHighlightersPage) {
    for (int row = 0; row < kPensRows; ++row) pickers_[row].Attach(*this, kFirstColourPicker + row);
}

bool CPropPageHighlighters::OnInitDialog() {
    for (int row = 0; row < kPensRows; ++row) {
        const PenRecord pen = PenOrZero(kHighlighterPens[row]);
        FillWidthCombo(*this, kFirstWidthCombo + row, {5, 10, 15, 20, 30}, pen.width);
        pickers_[row].SelectColour(pen.color);
        ui::TrackBar track = Track(kFirstTrackBar + row);
        // Positions hold the opacity in hundredths.
        track.SetRange(0, 100);
        // Truncated toward zero: 0.29 shows 28.
        track.SetPos(static_cast<int>(pen.opacity * 100));
    }
    useHighlightAnnots_ = Settings().useHighlightAnnots ? 1 : 0;
    CheckButton(kHighlightAnnotsCheck, useHighlightAnnots_ != 0);
    // Called after the check box is set, because EnableTrackBars reads the box and not the member.
    EnableTrackBars();
    return true;
}

void CPropPageHighlighters::EnableTrackBars() {
    // The track bars are usable only while Highlight annotations is unchecked.
    const bool enable = !IsChecked(kHighlightAnnotsCheck);
    for (int row = 0; row < kPensRows; ++row) EnableItem(kFirstTrackBar + row, enable);
}

void CPropPageHighlighters::OnCommand(int id, ui::Notify code) {
    if (id == kHighlightAnnotsCheck && code == ui::Notify::Clicked) EnableTrackBars();
}

void CPropPageHighlighters::OnPageOK() {
    // Disabled track bars still hold the positions loaded.
    for (int row = 0; row < kPensRows; ++row)
        SetPenOpacity(kHighlighterPens[row], Track(kFirstTrackBar + row).GetPos() * 0.01);
    for (int row = 0; row < kPensRows; ++row) SetPenColor(kHighlighterPens[row], pickers_[row].GetColour());
    for (int row = 0; row < kPensRows; ++row) {
        const int width = LeadingInteger(GetItemText(kFirstWidthCombo + row));
        // A width outside 1 to 150 becomes 10: "200" and an empty field both give 10.
        SetPenWidth(kHighlighterPens[row], width >= 1 && width <= 150 ? width : 10);
    }
    useHighlightAnnots_ = IsChecked(kHighlightAnnotsCheck) ? 1 : 0;
    Settings().useHighlightAnnots = useHighlightAnnots_ != 0;
}

}  // namespace scribova
