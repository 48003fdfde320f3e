/*
 * Life-cycle callbacks: importing optional tables, a start-up that builds the commands, loads
 * settings and registers the batch commands, and a shutdown that undoes them.
 */
#include "plugin/shell/lifecycle.h"

#include "plugin/highlighting/search_command.h"
#include "plugin/host/binding.h"
#include "plugin/inking/inking_commands.h"
#include "plugin/recognition/ink_to_text.h"
#include "plugin/settings/setting_by_name.h"
#include "plugin/settings/settings_file.h"
#include "plugin/shell/commands_ui.h"
#include "platform/win/scripted_settings.h"

namespace scribova {

ASBool ExportTables() { return true; }

ASBool ImportOptionalTables() {
    host::BoundTable& forms = host::Bound(sdk::TableId::Forms);
    forms = {};
    // Forms is optional: when the host lacks it, the binding stays empty and import still
    // succeeds.
    if (HFT table = ASExtensionMgrGetHFT(ASAtomFromString("Forms"), 0x00010002)) forms = {table, 0x00010002};
    return true;
}

ASBool PluginStartup() {
    AddHelpAndAboutItems();
    // commands_ui.h requires this call before SetUpHighlightToolbar.
    SetUpPenCommands();
    LoadSettingsAtStartup();
    RegisterDocViewClosing();
    SetUpHighlightToolbar();
    highlighting::RegisterSearchBatchCommand();
    RegisterInkToTextBatchCommand();
    win::SetSettingHandler(ApplySettingByName);
    return true;
}

ASBool PluginShutdown() {
    // The setting handler is cleared first, before anything else is torn down.
    win::SetSettingHandler({});
    UnregisterPenNotifications();
    DestroyPenToolbarButtons();
    DestroyAllCaptures();
    // Settings are saved last, after the captures are gone.
    SaveSettingsAtUnload();
    return true;
}

}  // namespace scribova
