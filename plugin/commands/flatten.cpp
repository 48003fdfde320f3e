// "Flatten Ink Annotations": asks whether to flatten the pages in view or the
// whole document, then has the host flatten them with one line of its
// document script run through the optional "Forms" table.
#include <cstdio>

#include "platform/ui/dialog.h"
#include "plugin/commands/page_commands.h"
#include "plugin/document/acrobat_doc.h"
#include "plugin/host/binding.h"
#include "plugin/host/calls.h"
#include "plugin/inking/stroke_conversion.h"

namespace scribova {
namespace {

constexpr int kFlattenDialog = 1050;
constexpr int kCurrentPageRadio = 1046;
constexpr int kAllPagesRadio = 1047;
// Operation code of the form permission request that covers flattening.
constexpr ASInt32 kFlattenOperation = 4;

constexpr const char* kEditionMessage =
    "This functionality is available only in Acrobat Professional and Acrobat Extended versions.";
constexpr const char* kSecurityMessage =
    "Cannot flatten current document because of the security rights restrictions. Use \"File > Properties...\" "
    "menu (\"Security\" tab) to review and modify document security settings.";

enum PageChoice { kCurrentPage = 0, kAllPages = 1 };

// Remembered until the plug-in unloads.
int gPageChoice = kCurrentPage;

class CDlgFlattenPages : public ui::Dialog {
public:
    explicit CDlgFlattenPages(int choice)
        : ui::Dialog(ModuleInstance(), kFlattenDialog, static_cast<win::HWND>(WinAppGetModalParent())), choice_(choice) {}
    int choice() const { return choice_; }

protected:
    bool OnInitDialog() override {
        CheckRadioButton(kCurrentPageRadio, kAllPagesRadio, choice_ == kAllPages ? kAllPagesRadio : kCurrentPageRadio);
        return true;
    }
    void OnOK() override {
        if (IsChecked(kCurrentPageRadio)) choice_ = kCurrentPage;
        else if (IsChecked(kAllPagesRadio)) choice_ = kAllPages;
        gPageChoice = choice_;
        EndDialog(ui::IDOK);
    }

private:
    int choice_;
};

bool FlattenPermitted() {
    AVDoc view = AVAppGetActiveDoc();
    return view != nullptr && CAcrobatDoc(view).CheckFormPermission(kFlattenOperation) == 0;
}

// Formats and runs the script; a host error ends the command quietly, with
// whatever the host completed kept.
void RunFlattenScript(int choice) {
    DURING
        CAcrobatDoc doc;
        char script[64] = "";
        if (choice == kCurrentPage) {
            AVDoc view = AVAppGetActiveDoc();
            AVPageView pageView = view != nullptr ? AVDocGetPageView(view) : nullptr;
            if (pageView == nullptr) return;
            std::snprintf(script, sizeof script, "this.flattenPages(%d,%d);",
                          static_cast<int>(AVPageViewGetFirstVisiblePageNum(pageView)),
                          static_cast<int>(AVPageViewGetLastVisiblePageNum(pageView)));
        } else {
            std::snprintf(script, sizeof script, "this.flattenPages(0,%d);", static_cast<int>(doc.GetPageCount() - 1));
        }
        FormsExecuteDocScript(doc.GetPDDoc(), script, false);
    HANDLER
    END_HANDLER
}

}  // namespace

void FlattenInkAnnotations(void*) {
    if (!host::IsBound(sdk::TableId::Forms)) {
        AVAlertNote(kEditionMessage);
        return;
    }
    FlushInkPool();
    if (!FlattenPermitted()) {
        AVAlertNote(kSecurityMessage);
        return;
    }
    CDlgFlattenPages dialog(gPageChoice);
    if (dialog.DoModal() != ui::IDOK) return;
    RunFlattenScript(dialog.choice());
}

}  // namespace scribova
