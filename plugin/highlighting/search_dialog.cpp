// The "Highlight by Search" command and its dialog: the user types or loads
// the terms, picks the colour scheme and options, and OK runs the search
// engine over the active document.
#include "platform/text/utf.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/win/msgbox.h"
#include "plugin/highlighting/highlight_commands.h"
#include "plugin/highlighting/search_command.h"
#include "plugin/host/binding.h"
#include "plugin/host/calls.h"
#include "plugin/inking/stroke_conversion.h"
#include "plugin/preferences/colour_picker.h"

namespace scribova::highlighting {
namespace {

// kSearchDialog is the dialog template id passed to ui::Dialog; the other values identify its
// controls.
constexpr int kSearchDialog = 1051;
constexpr int kTermsEdit = 1048;
constexpr int kSameColourRadio = 1049;
constexpr int kPaletteRadio = 1050;
constexpr int kColourPicker = 1052;
constexpr int kMatchCaseCheck = 1053;
constexpr int kWholeWordsCheck = 1054;
constexpr int kReportCheck = 1055;
constexpr int kAppearanceGroup = 1057;
constexpr int kWordsGroup = 1058;
constexpr int kInformationGroup = 1059;
constexpr int kLoadButton = 1060;
constexpr int kSaveButton = 1061;
constexpr int kVisiblePagesCheck = 1062;
constexpr int kCommentsPanelCheck = 1063;

constexpr const char* kTermFileFilter = "ASCII Text File (*.txt)|*.txt|All Files (*.*)|*.*||";
constexpr const char* kCaption = "Highlight Text By Search";
// The host menu item looked up by name to open the comments panel.
constexpr const char* kCommentsPanelItem = "ShowHideAnnotManager";

// Edits a copy of the SearchState it is given. OnOK writes the options and terms into that copy,
// and HighlightBySearch copies it back only when the dialog ends with IDOK.
class CDlgHighlightWords : public ui::Dialog {
public:
    explicit CDlgHighlightWords(const SearchState& state)
        : ui::Dialog(ModuleInstance(), kSearchDialog, static_cast<win::HWND>(WinAppGetModalParent())), state_(state) {
        picker_.Attach(*this, kColourPicker);
    }
    const SearchState& state() const { return state_; }

protected:
    bool OnInitDialog() override {
        // Draws the three group boxes' captions in bold.
        for (int group : {kAppearanceGroup, kWordsGroup, kInformationGroup}) SetBold(group, true);
        std::u16string text;
        // Puts each term on its own CR LF line, as TermsFromText splits them, so the last list
        // comes back.
        for (const CHighlightText& term : state_.terms) text += term.text + u"\r\n";
        SetItemText(kTermsEdit, utf::Utf16ToUtf8(text));
        const SearchOptions& o = state_.options;
        picker_.SelectColour(o.color);
        // Checks one of the radios from kSameColourRadio to kPaletteRadio and clears the other.
        CheckRadioButton(kSameColourRadio, kPaletteRadio, o.sameColorForAll ? kSameColourRadio : kPaletteRadio);
        CheckButton(kMatchCaseCheck, o.matchCase);
        CheckButton(kWholeWordsCheck, o.wholeWords);
        CheckButton(kReportCheck, o.reportResults);
        CheckButton(kVisiblePagesCheck, o.visiblePagesOnly);
        CheckButton(kCommentsPanelCheck, o.showCommentsPanel);
        return true;
    }

    void OnOK() override {
        SearchOptions& o = state_.options;
        o.matchCase = IsChecked(kMatchCaseCheck);
        o.wholeWords = IsChecked(kWholeWordsCheck);
        o.reportResults = IsChecked(kReportCheck);
        o.visiblePagesOnly = IsChecked(kVisiblePagesCheck);
        o.showCommentsPanel = IsChecked(kCommentsPanelCheck);
        // The colour and the scheme are remembered now, even if the dialog
        // then stays open or is cancelled.
        o.color = picker_.GetColour();
        o.sameColorForAll = !IsChecked(kPaletteRadio);
        // Written straight into the remembered state, so colour and scheme survive a cancel or a
        // retry after an empty list.
        RememberedSearch().options.color = o.color;
        RememberedSearch().options.sameColorForAll = o.sameColorForAll;
        // Built with the options just read, so each term gets the common colour or its palette
        // colour by the scheme now chosen.
        state_.terms = TermsFromText(utf::Utf8ToUtf16(GetItemText(kTermsEdit)), o);
        if (state_.terms.empty()) {
            // Returns without EndDialog, so the dialog stays open for the user to enter terms.
            win::MessageBox(nullptr, "Please enter at least one search term.", kCaption, win::MB_OK);
            return;
        }
        EndDialog(ui::IDOK);
    }

    void OnCommand(int id, ui::Notify code) override {
        // Only button clicks are handled.
        if (code != ui::Notify::Clicked) return;
        if (id == kLoadButton) LoadFromFile();
        else if (id == kSaveButton) SaveToFile();
    }

private:
    void LoadFromFile() {
        ui::FileDialogOptions options;
        options.defaultExt = "*.txt";
        options.filter = kTermFileFilter;
        // No path when the user cancels the file dialog.
        const std::optional<std::string> path = ui::ChooseFileToOpen(options);
        if (!path) return;
        std::u16string text;
        // No warning is asked for, so a too-large file gives the same message as one that cannot
        // be opened, and a Windows-1252 file loads silently.
        if (!LoadTermFile(*path, text)) {
            win::MessageBox(nullptr, "Error opening input file.", kCaption, win::MB_OK | win::MB_ICONERROR);
            return;
        }
        // Replaces the edit's content with the file's trimmed lines joined by CR LF.
        SetItemText(kTermsEdit, utf::Utf16ToUtf8(text));
    }

    void SaveToFile() {
        ui::FileDialogOptions options;
        options.defaultExt = "*.txt";
        options.fileName = "Highlight Words";
        options.filter = kTermFileFilter;
        options.overwritePrompt = true;
        const std::optional<std::string> path = ui::ChooseFileToSave(options);
        if (!path) return;
        // Saves the edit's text as it stands, untrimmed, with empty lines kept.
        if (!SaveTermFile(*path, utf::Utf8ToUtf16(GetItemText(kTermsEdit))))
            win::MessageBox(nullptr, "Can't create an output file. Please specify a different file name or folder.",
                            kCaption, win::MB_OK | win::MB_ICONERROR);
    }

    SearchState state_;
    CColourPickerCB picker_;
};

// Opens the host's comments panel unless it is open already.
void ShowCommentsPanel() {
    AVMenuItem item = AVMenubarAcquireMenuItemByName(AVAppGetMenubar(), kCommentsPanelItem);
    if (item == nullptr) return;
    // Runs the item only when it is not marked, so a panel already open is left as it is.
    if (!AVMenuItemIsMarked(item)) AVMenuItemExecute(item);
    // Releases the item acquired above, whether or not it ran.
    AVMenuItemRelease(item);
}

}  // namespace
}  // namespace scribova::highlighting

namespace scribova {

void HighlightBySearch(void*) {
    using namespace highlighting;
    FlushInkPool();
    // The dialog starts from a copy of the remembered terms and options.
    CDlgHighlightWords dialog(RememberedSearch());
    if (dialog.DoModal() != ui::IDOK) return;
    // Only on OK do the terms and options become the remembered ones; on cancel only the colour
    // and scheme set by OnOK persist.
    RememberedSearch() = dialog.state();
    HighlightRememberedTerms(AVAppGetActiveDoc());
    // The comments panel is opened after the search, when that option is set.
    if (RememberedSearch().options.showCommentsPanel) ShowCommentsPanel();
}

}  // namespace scribova
