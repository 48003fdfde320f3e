// The Ink To Text page of the preferences sheet, and the two recognition
// dialogs behind its "Advanced Settings..." button.
#include <cstdlib>

#include "platform/win/msgbox.h"
#include "plugin/document/text_drawing.h"
#include "plugin/host/binding.h"
#include "plugin/preferences/pages.h"
#include "plugin/settings/settings.h"

namespace scribova {
namespace {

// Resource id of the page's template; the control ids that follow are looked up in this page.
constexpr int kInkToTextPage = 1023;
// One mode list per row, in the order of kWritingPens, so row 4 (pen 9) uses 1014.
constexpr int kModeLists[] = {1001, 1011, 1012, 1013, 1014};
constexpr int kDeleteInkCheck = 1000;
constexpr int kCaseList = 1002;
constexpr int kFixedSizeCheck = 1003;
constexpr int kSizeCombo = 1004;
constexpr int kFontList = 1005;
constexpr int kGroupingList = 1009;
constexpr int kAdvancedButton = 1010;

// Ids from here on are looked up in the two recognition dialogs, not the page, so some of them
// repeat numbers used above.
constexpr int kAdvancedDialog = 1019;
constexpr int kWordListDialog = 1021;
constexpr int kWordListCheck = 1021;
constexpr int kEditWordListButton = 1022;
constexpr int kOneCharCheck = 1020;

constexpr int kWordsList = 1023;
constexpr int kDeleteButton = 1024;
constexpr int kDeleteAllButton = 1025;
constexpr int kNewWordEdit = 1026;
constexpr int kAddButton = 1027;

constexpr const char* kMessageCaption = "Scribova";

// Check box and factoid keyword, in the order the factoid string takes them.
struct FactoidBox {
    int id;
    const char* keyword;
};
// Rows are in the order OnOK writes keywords. Box 1020 appears twice: when checked it contributes
// both ONECHAR and DIGIT, and OnInitDialog checks it only when the factoid holds both.
constexpr FactoidBox kFactoidBoxes[] = {
    {1011, "DEFAULT"}, {1013, "WEB"},  {1028, "POSTALCODE"}, {1014, "NUMBER"},  {1015, "CURRENCY"},
    {1016, "DATE"},    {1017, "TIME"}, {1018, "TELEPHONE"},  {1019, "PERCENT"}, {1020, "ONECHAR"},
    {1020, "DIGIT"},   {1021, "WORDLIST"},
};

// Owner window for the two recognition dialogs, as the host supplies it.
win::HWND ModalParent() { return static_cast<win::HWND>(WinAppGetModalParent()); }

// Warnings go out with no owner window and the plug-in's caption.
void Message(const char* text, win::UINT type = win::MB_OK | win::MB_ICONWARNING) {
    win::MessageBox(nullptr, text, kMessageCaption, type);
}

// Strips spaces, tabs and line breaks from both ends: "  cat \n" gives "cat", and a string made
// only of those characters gives an empty one.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A substring test, so a keyword counts wherever it appears in the factoid, not only as a whole
// "|"-separated part.
bool Contains(const std::string& text, const char* keyword) { return text.find(keyword) != std::string::npos; }

}  // namespace

// ---- The page -----------------------------------------------------------------------

CPropPageInk2Text::CPropPageInk2Text() : ui::PropertyPage(ModuleInstance(), kInkToTextPage) {}

// Each item's data is the value the settings hold. When no item carries selectData, the first item
// is selected, so a stored value outside the list comes back as the first choice on OK.
void CPropPageInk2Text::FillList(int id, const std::vector<std::pair<const char*, int>>& items, int selectData) {
    ui::ComboBox combo = Combo(id);
    combo.ResetContent();
    for (const auto& [text, data] : items) combo.AddString(text, data);
    const int index = combo.FindData(selectData);
    combo.SetCurSel(index >= 0 ? index : 0);
}

// Returns none only when the list has no selection.
int CPropPageInk2Text::SelectedData(int id, int none) {
    ui::ComboBox combo = Combo(id);
    const int index = combo.GetCurSel();
    return index >= 0 ? static_cast<int>(combo.GetItemData(index)) : none;
}

bool CPropPageInk2Text::OnInitDialog() {
    const InkingSettings& settings = Settings();
    for (size_t row = 0; row < kWritingPens.size(); ++row)
        FillList(kModeLists[row],
                 {{"Text", kModePageText}, {"Text Annotation", kModeTextAnnotation}, {"Sticky Note", kModeStickyNote},
                  {"Do Not Convert", kModeDoNotConvert}},
                 PenOrZero(kWritingPens[row]).mode);
    FillList(kCaseList,
             {{"As Recognized", kCaseAsRecognized}, {"all lower case", kCaseLower}, {"ALL UPPER CASE", kCaseUpper},
              {"All Title Case", kCaseTitle}},
             settings.textCase);
    std::vector<std::pair<const char*, int>> fonts;
    for (int index = 0; index < 10; ++index) fonts.emplace_back(FontDisplayName(index), index);
    // The eleventh entry shows the name of index 10 and stores index 11.
    fonts.emplace_back(FontDisplayName(10), 11);
    FillList(kFontList, fonts, settings.fontName);
    FillList(kSizeCombo,
             {{"8", 8}, {"9", 9}, {"10", 10}, {"11", 11}, {"12", 12}, {"14", 14}, {"16", 16}, {"18", 18}, {"20", 20},
              {"24", 24}, {"28", 28}},
             settings.fontSize);
    FillList(kGroupingList, {{"Words", kGroupWords}, {"Lines", kGroupLines}, {"Paragraphs", kGroupParagraphs}},
             settings.textGrouping);
    CheckButton(kDeleteInkCheck, settings.deleteInk);
    CheckButton(kFixedSizeCheck, settings.useFixedSizeFont);
    // The size field is usable only while the fixed-size box is checked; OnCommand keeps the two
    // in step.
    EnableItem(kSizeCombo, settings.useFixedSizeFont);
    return true;
}

void CPropPageInk2Text::OnCommand(int id, ui::Notify code) {
    // Only clicks matter: the fixed-size box toggles the size field, and the Advanced button opens
    // the recognition dialog.
    if (code != ui::Notify::Clicked) return;
    if (id == kFixedSizeCheck) {
        EnableItem(kSizeCombo, IsChecked(kFixedSizeCheck));
    } else if (id == kAdvancedButton) {
        // Committed at once: the sheet's later OK or Cancel does not undo it.
        InkingSettings& settings = Settings();
        CDlgAdvancedSettings dialog(settings.factoid, settings.wordList);
        if (dialog.DoModal() == ui::IDOK) {
            settings.factoid = dialog.factoid();
            settings.wordList = dialog.wordList();
        }
    }
}

// With fixed size off, or with no writing pen in page-text mode, the typed size is ignored and
// current is returned. Otherwise the field's leading number is used if it lies within 2 to 200. An
// empty field warns and falls back to 10, and an out-of-range number warns and yields 10.
ASInt32 CPropPageInk2Text::ReadFontSize(ASInt32 current) {
    bool anyTextPen = false;
    for (ASInt32 pen : kWritingPens) anyTextPen = anyTextPen || PenOrZero(pen).mode == kModePageText;
    if (!IsChecked(kFixedSizeCheck) || !anyTextPen) return current;
    std::string text = Trim(GetItemText(kSizeCombo));
    if (text.empty()) {
        Message("Please specify font size. A default value of 10 will be used.");
        text = "10";
    }
    // atoi reads only the leading digits: "12pt" gives 12, while "abc" gives 0, which falls
    // outside the range.
    const int size = std::atoi(text.c_str());
    if (size >= 2 && size <= 200) return size;
    Message("Invalid font size specified. Please enter a correct font size (value between 2 and 200).");
    return 10;
}

void CPropPageInk2Text::OnPageOK() {
    InkingSettings& settings = Settings();
    settings.deleteInk = IsChecked(kDeleteInkCheck);
    // Pen modes are written first because ReadFontSize checks them, so a pen switched to page text
    // on this same OK already counts.
    for (size_t row = 0; row < kWritingPens.size(); ++row)
        SetPenMode(kWritingPens[row], SelectedData(kModeLists[row], kModePageText));
    settings.fontSize = ReadFontSize(settings.fontSize);
    settings.useFixedSizeFont = IsChecked(kFixedSizeCheck);
    settings.fontName = SelectedData(kFontList, 0);
    settings.textCase = SelectedData(kCaseList, kCaseAsRecognized);
    settings.textGrouping = SelectedData(kGroupingList, kGroupLines);
}

// ---- Advanced Text Recognition Settings -------------------------------------------------

CDlgAdvancedSettings::CDlgAdvancedSettings(std::string factoid, std::vector<std::string> wordList)
    : ui::Dialog(ModuleInstance(), kAdvancedDialog, ModalParent()),
      factoid_(std::move(factoid)),
      wordList_(std::move(wordList)) {}

// The loop skips box 1020, which it would otherwise check on either keyword alone; that box is set
// from both keywords below.
bool CDlgAdvancedSettings::OnInitDialog() {
    for (const FactoidBox& box : kFactoidBoxes)
        if (box.id != kOneCharCheck) CheckButton(box.id, Contains(factoid_, box.keyword));
    CheckButton(kOneCharCheck, Contains(factoid_, "ONECHAR") && Contains(factoid_, "DIGIT"));
    // Edit Custom Word List is usable only while the word-list box is checked.
    EnableItem(kEditWordListButton, IsChecked(kWordListCheck));
    return true;
}

// The words edited here reach wordList_ only on the word-list dialog's OK, and reach the settings
// only after this dialog's OK as well.
void CDlgAdvancedSettings::OnCommand(int id, ui::Notify code) {
    if (code != ui::Notify::Clicked) return;
    if (id == kWordListCheck) {
        EnableItem(kEditWordListButton, IsChecked(kWordListCheck));
    } else if (id == kEditWordListButton) {
        CDlgWordList dialog(wordList_);
        if (dialog.DoModal() == ui::IDOK) wordList_ = dialog.words();
    }
}

// Rebuilds the factoid from the checked boxes in table order, joined by "|": Web and Date checked
// give "WEB|DATE", and box 1020 adds "ONECHAR|DIGIT". An unchecked word-list box leaves wordList_
// as it is.
void CDlgAdvancedSettings::OnOK() {
    factoid_.clear();
    for (const FactoidBox& box : kFactoidBoxes) {
        if (!IsChecked(box.id)) continue;
        if (!factoid_.empty()) factoid_ += "|";
        factoid_ += box.keyword;
    }
    EndDialog(ui::IDOK);
}

// ---- Edit Custom Word List ---------------------------------------------------------------

CDlgWordList::CDlgWordList(std::vector<std::string> words)
    : ui::Dialog(ModuleInstance(), kWordListDialog, ModalParent()), words_(std::move(words)) {}

bool CDlgWordList::OnInitDialog() {
    // One column; each word is trimmed as it is shown, so OnOK hands back trimmed words.
    ui::ListView list = List(kWordsList);
    list.SetColumns({"Words"});
    // Each word goes on top, so the list shows them newest first.
    for (const std::string& word : words_) list.InsertItem(0, Trim(word));
    return true;
}

void CDlgWordList::OnCommand(int id, ui::Notify code) {
    if (code != ui::Notify::Clicked) return;
    if (id == kAddButton) AddWord();
    else if (id == kDeleteButton) DeleteSelected();
    else if (id == kDeleteAllButton) DeleteAll();
}

void CDlgWordList::AddWord() {
    // A blank entry warns and adds nothing, and so does a word that FindItem already finds in the
    // list.
    const std::string word = Trim(GetItemText(kNewWordEdit));
    if (word.empty()) {
        Message("Please enter a new word you want to add to a list into \"New Word:\" field.");
        return;
    }
    ui::ListView list = List(kWordsList);
    if (list.FindItem(word) >= 0) {
        Message("This word already exists in the list.");
        return;
    }
    // New words go on top, in the same way as the newest loaded ones.
    list.InsertItem(0, word);
}

// Rows are removed from the bottom up so that deleting one does not shift the rows still to be
// checked.
void CDlgWordList::DeleteSelected() {
    ui::ListView list = List(kWordsList);
    if (list.GetSelectedCount() == 0) {
        Message("Please select at least one word from the list.");
        return;
    }
    for (int row = list.GetItemCount() - 1; row >= 0; --row)
        if (list.IsSelected(row)) list.DeleteItem(row);
}

// Nothing is removed unless the user answers Yes; as with the other edits, words_ changes only on
// OK.
void CDlgWordList::DeleteAll() {
    if (win::MessageBox(nullptr, "Are you sure you want to delete all words from the list?", kMessageCaption,
                        win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES)
        List(kWordsList).DeleteAllItems();
}

void CDlgWordList::OnOK() {
    // Bottom to top: the order in which the words were added.
    ui::ListView list = List(kWordsList);
    words_.clear();
    // A list showing c, b, a from the top yields a, b, c.
    for (int row = list.GetItemCount() - 1; row >= 0; --row) words_.push_back(list.GetItemText(row));
    EndDialog(ui::IDOK);
}

}  // namespace scribova
