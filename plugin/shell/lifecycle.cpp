#include "plugin/shell/lifecycle.h"

#include "plugin/shell/binding.h"

namespace scribova {

ASBool ExportTables() { return true; }

ASBool ImportOptionalTables() {
    host::BoundTable& forms = host::Bound(sdk::TableId::Forms);
    forms = {};
    if (HFT table = ASExtensionMgrGetHFT(ASAtomFromString("Forms"), 0x00010002)) forms = {table, 0x00010002};
    return true;
}

ASBool PluginStartup() { return true; }

ASBool PluginShutdown() { return true; }

}  // namespace scribova
