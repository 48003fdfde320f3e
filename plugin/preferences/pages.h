// The preferences sheet's pages and the recognition settings dialogs. Each
// page fills its controls from the settings the first time it is shown and
// writes them back only on the sheet's OK.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "plugin/preferences/colour_picker.h"

namespace scribova {

// Writing pens on the Pens and Ink To Text pages, in row order.
inline constexpr std::array<ASInt32, 5> kWritingPens = {0, 1, 2, 3, 9};
// Highlighter pens on the Highlighters page, in row order.
inline constexpr std::array<ASInt32, 5> kHighlighterPens = {4, 5, 6, 7, 10};

class CPropertyPagePenWidth : public ui::PropertyPage {
public:
    CPropertyPagePenWidth();
    void OnPageOK() override;

protected:
    bool OnInitDialog() override;

private:
    std::array<CColourPickerCB, 5> pickers_;
    int useInkPooling_ = 0;
};

class CPropPageHighlighters : public ui::PropertyPage {
public:
    CPropPageHighlighters();
    void OnPageOK() override;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notify code) override;

private:
    void EnableTrackBars();
    std::array<CColourPickerCB, 5> pickers_;
    int useHighlightAnnots_ = 0;
};

class CPropPageInk2Text : public ui::PropertyPage {
public:
    CPropPageInk2Text();
    void OnPageOK() override;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notify code) override;

private:
    void FillList(int id, const std::vector<std::pair<const char*, int>>& items, int selectData);
    int SelectedData(int id, int none);
    ASInt32 ReadFontSize(ASInt32 current);
};

// "Advanced Text Recognition Settings": the factoid as check boxes, and the
// custom word list behind "Edit Custom Word List...".
class CDlgAdvancedSettings : public ui::Dialog {
public:
    CDlgAdvancedSettings(std::string factoid, std::vector<std::string> wordList);
    const std::string& factoid() const { return factoid_; }
    const std::vector<std::string>& wordList() const { return wordList_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id, ui::Notify code) override;

private:
    std::string factoid_;
    std::vector<std::string> wordList_;
};

// "Edit Custom Word List": the words in a list view, newest on top.
class CDlgWordList : public ui::Dialog {
public:
    explicit CDlgWordList(std::vector<std::string> words);
    const std::vector<std::string>& words() const { return words_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id, ui::Notify code) override;

private:
    void AddWord();
    void DeleteSelected();
    void DeleteAll();
    std::vector<std::string> words_;
};

// Builds the sheet with its three pages and runs it; true after OK.
bool ShowPreferencesSheet(win::HWND parent);

}  // namespace scribova
