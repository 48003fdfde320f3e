// The host's user-interface model: menus, toolbars, presses and tools.
#include <gtest/gtest.h>

#include "hostapp/core/alerts.h"
#include "hostapp/core/atoms.h"
#include "hostapp/core/extension_callbacks.h"
#include "hostapp/core/ui.h"
#include "hostapp/tables/impl.h"
#include "platform/win/msgbox.h"

using namespace hostimpl;

namespace {

// Sums the data values passed to Count. Buttons given 1 and 100 leave distinct totals, so the
// final value shows which of them executed.
int gRuns = 0;
// The data pointer carries an integer, not an address. It is cast back and added to gRuns.
void Count(void* data) { gRuns += static_cast<int>(reinterpret_cast<std::intptr_t>(data)); }
ASBool No(void*) { return false; }
void Raise(void*) { ASRaise(genErrGeneral); }

template <typename Fn>
ASCallback Cb(Fn* fn) {
    return hostapp::CreateCallback(nullptr, ToGenericProc(fn));
}

class Ui : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the UI model and the run counter before each test, so menus, bars, buttons and
        // tools from an earlier test are gone.
        hostapp::ResetUserInterface();
        gRuns = 0;
    }
};

}  // namespace

TEST_F(Ui, HostMenusAreThere) {
    AVMenubar bar = AVAppGetMenubar();
    for (const char* name : {"Extensions", "UsingExtensions", "AboutExtensions"})
        EXPECT_NE(AVMenubarAcquireMenuByName(bar, name), nullptr) << name;
    EXPECT_EQ(AVMenubarAcquireMenuByName(bar, "NoSuchMenu"), nullptr);
}

TEST_F(Ui, ItemsGoWherePositionsSay) {
    AVMenu menu = AVMenuNew("Menu", "TEST:Menu", nullptr);
    auto item = [&](const char* name) { return AVMenuItemNew(name, name, nullptr, false, 0, 0, nullptr, nullptr); };
    // 9999 appends and 0 inserts at the front. Trace: a; a c; a b c (b at index 1); first a b c.
    AVMenuAddMenuItem(menu, item("a"), 9999);
    AVMenuAddMenuItem(menu, item("c"), 9999);
    AVMenuAddMenuItem(menu, item("b"), 1);
    AVMenuAddMenuItem(menu, item("first"), 0);
    ASSERT_EQ(menu->items.size(), 4u);
    EXPECT_EQ(menu->items[0]->name, "first");
    EXPECT_EQ(menu->items[2]->name, "b");
    EXPECT_EQ(menu->items[3]->name, "c");
    // A menu cannot become its own submenu.
    AVMenuItem loop = AVMenuItemNew("loop", "loop", menu, false, 0, 0, nullptr, nullptr);
    // Stays 0 if nothing raises, so the expectation cannot pass unless the add actually raised.
    ASErrorCode code = 0;
    DURING
        AVMenuAddMenuItem(menu, loop, 9999);
    HANDLER
        code = ERRORCODE;
    END_HANDLER
    EXPECT_EQ(code, genErrBadParm);
}

TEST_F(Ui, PressHonoursTheEnabledTest) {
    AVToolBar bar = AVToolBarNew("TEST:Bar", "Bar");
    AVToolButton on = AVToolButtonNew(hostapp::InternAtom("TEST:On"), nullptr, true, false);
    AVToolButton off = AVToolButtonNew(hostapp::InternAtom("TEST:Off"), nullptr, true, false);
    AVToolButton raises = AVToolButtonNew(hostapp::InternAtom("TEST:Raises"), nullptr, true, false);
    // With data values of 1 and 100, a final gRuns of 1 proves "on" executed and the disabled
    // "off" did not.
    AVToolButtonSetExecuteProc(on, Cb(Count), reinterpret_cast<void*>(1));
    AVToolButtonSetExecuteProc(off, Cb(Count), reinterpret_cast<void*>(100));
    // An enabled test that returns false makes Press report Disabled without calling the execute
    // proc.
    AVToolButtonSetComputeEnabledProc(off, Cb(No), nullptr);
    AVToolButtonSetExecuteProc(raises, Cb(Raise), nullptr);
    for (AVToolButton b : {on, off, raises}) AVToolBarAddButton(bar, b, false, nullptr);
    EXPECT_EQ(hostapp::Press("TEST:On"), hostapp::PressResult::Ran);
    EXPECT_EQ(hostapp::Press("TEST:Off"), hostapp::PressResult::Disabled);
    EXPECT_EQ(hostapp::Press("TEST:Raises"), hostapp::PressResult::Ran);   // the error stays in the command
    EXPECT_EQ(hostapp::Press("TEST:None"), hostapp::PressResult::NotFound);
    // "raises" adds nothing and "off" never ran, so only the 1 from "on" is counted.
    EXPECT_EQ(gRuns, 1);
    // Destroying the button also removes it from its bar. It can no longer be pressed by name, and
    // the bar keeps two buttons.
    AVToolButtonDestroy(on);
    EXPECT_EQ(hostapp::Press("TEST:On"), hostapp::PressResult::NotFound);
    EXPECT_EQ(bar->buttons.size(), 2u);
}

TEST_F(Ui, ButtonsInsertBeforeAndAfterOthers) {
    AVToolBar bar = AVToolBarNew("TEST:Order", "Order");
    auto make = [](const char* n) { return AVToolButtonNew(hostapp::InternAtom(n), nullptr, true, false); };
    AVToolButton a = make("a"), b = make("b"), c = make("c"), d = make("d");
    // The flag places the button before (true) or after (false) the given button, and true with a
    // null target puts it first. Trace: a; a c; a b c; d a b c.
    AVToolBarAddButton(bar, a, false, nullptr);
    AVToolBarAddButton(bar, c, false, a);
    AVToolBarAddButton(bar, b, true, c);
    AVToolBarAddButton(bar, d, true, nullptr);
    std::string order;
    for (auto* btn : bar->buttons) order += hostapp::ButtonName(*btn);
    EXPECT_EQ(order, "dabc");
}

TEST_F(Ui, ModalWhileAnAlertIsUp) {
    bool modalInside = false;
    // Answers yes and records whether the app is modal while the alert is up. The returned
    // previous presenter is put back afterwards.
    auto previous = hostapp::SetAlertPresenter([&](hostapp::AlertKind, const std::string&) {
        modalInside = AVAppIsModal();
        return kAlertYes;
    });
    EXPECT_FALSE(AVAppIsModal());
    EXPECT_TRUE(AVAlertConfirm("Sure?"));
    EXPECT_TRUE(modalInside);
    EXPECT_FALSE(AVAppIsModal());
    hostapp::SetAlertPresenter(previous);

    modalInside = false;
    auto previousBox = win::SetMessageBoxPresenter([&](const win::MessageBoxRequest&) {
        modalInside = AVAppIsModal();
        return win::IDRETRY;   // not a button of a yes/no box
    });
    // An answer that is not one of the box's buttons comes back as IDNO.
    EXPECT_EQ(win::MessageBox(nullptr, "Save?", "Title", win::MB_YESNO), win::IDNO);
    EXPECT_TRUE(modalInside);
    win::SetMessageBoxPresenter(previousBox);
}

namespace {
std::vector<std::string> gToolLog;
// Each tool callback logs to gToolLog, so the test can check the exact order of activation,
// deactivation and reset calls.
ASBool Activate(AVTool, ASBool persistent) {
    gToolLog.push_back(persistent ? "activate persistent" : "activate");
    return true;
}
ASBool Refuse(AVTool, ASBool) {
    gToolLog.push_back("refuse");
    return false;
}
void Deactivate(AVTool) { gToolLog.push_back("deactivate"); }
void Reset(AVTool) { gToolLog.push_back("reset"); }
}  // namespace

TEST_F(Ui, ToolsActivateDeactivateAndReset) {
    gToolLog.clear();
    AVToolRec pen{};
    pen.size = sizeof pen;
    pen.activate = Cb(Activate);
    pen.deactivate = Cb(Deactivate);
    pen.reset = Cb(Reset);
    // A copy of pen that shares its deactivate and reset callbacks but refuses activation.
    AVToolRec stubborn = pen;
    stubborn.activate = Cb(Refuse);
    AVAppRegisterTool(&pen);
    AVAppRegisterTool(&stubborn);
    // With no tool set yet, the active tool is the default one, whose type is the "Hand" atom.
    EXPECT_EQ(AVToolGetType(AVAppGetActiveTool()), hostapp::InternAtom("Hand"));
    AVAppSetActiveTool(&pen, true);
    EXPECT_EQ(AVAppGetActiveTool(), &pen);
    EXPECT_TRUE(hostapp::ActiveToolPersistent());
    AVAppSetActiveTool(&stubborn, false);   // refuses: the default tool is active
    EXPECT_EQ(AVAppGetActiveTool(), hostapp::DefaultTool());
    hostapp::ResetTools();
    // Trace: pen activates persistently; switching away deactivates it; stubborn refuses and logs
    // no deactivate of its own. ResetTools then logs one reset for each of the two registered
    // tools.
    EXPECT_EQ(gToolLog, (std::vector<std::string>{"activate persistent", "deactivate", "refuse", "reset", "reset"}));
}
