/*
 * Binds the host's function tables at set-up and then fills the handshake record.
 * SetupHostInterface checks the version and records the extension. It then binds Core from the
 * set-up record, then AcroSupport, then each entry of kRequiredTables in order, and any missing
 * table refuses the load. Only after all of these are bound does it give the host
 * FillHandshakeCallbacks, which names the plug-in and hands over the four life-cycle callbacks
 * from lifecycle.h.
 */
#include "plugin/shell/handshake.h"

#include "plugin/shell/lifecycle.h"

namespace scribova {
namespace {

// One table to bind: the slot its binding is kept in, the name the host knows it by, and the
// version asked for.
struct RequiredTable {
    sdk::TableId id;
    const char* name;
    ASUns32 version;
};

// Bound in this order; every one is required.
constexpr RequiredTable kRequiredTables[] = {
    {sdk::TableId::Core, "Core", 0x00050000},
    {sdk::TableId::Cos, "Cos", 0x00060000},
    {sdk::TableId::PDModel, "PDModel", 0x00060000},
    {sdk::TableId::PDFEditWrite, "PDFEditWrite", 0x00060000},
    {sdk::TableId::PDFEditRead, "PDFEditRead", 0x00060000},
    {sdk::TableId::PDSysFont, "PDSysFont", 0x00040000},
    {sdk::TableId::PagePDEContent, "PagePDEContent", 0x00060000},
    {sdk::TableId::AcroView, "AcroView", 0x00060000},
    {sdk::TableId::PDSWrite, "PDSWrite", 0x00060000},
    {sdk::TableId::PDSRead, "PDSRead", 0x00060000},
    {sdk::TableId::Win, "Win", 0x00050000},
    {sdk::TableId::ASExtra, "ASExtra", 0x00060000},
    {sdk::TableId::PDMetadata, "PDMetadata", 0x00060000},
};

ASBool FillHandshakeCallbacks(ASUns32 handshakeVersion, PIHandshakeRec* record) {
    // Refused unless the host repeats the handshake version that set-up accepted, or when the
    // record is null.
    if (handshakeVersion != kHandshakeVersion || record == nullptr) return false;
    record->extensionName = ASAtomFromString("TOVR:Scribova");
    record->exportHFTsCallback = ASCallbackCreate(Extension(), ToGenericProc(&ExportTables));
    record->importReplaceAndRegisterCallback = ASCallbackCreate(Extension(), ToGenericProc(&ImportOptionalTables));
    record->initCallback = ASCallbackCreate(Extension(), ToGenericProc(&PluginStartup));
    record->unloadCallback = ASCallbackCreate(Extension(), ToGenericProc(&PluginShutdown));
    return true;
}

}  // namespace

ASBool SetupHostInterface(ASUns32 handshakeVersion, PISetupRec* setup) {
    // Both the version passed in and the one in the record must equal ours.
    if (setup == nullptr || handshakeVersion != kHandshakeVersion || setup->handshakeVersion != handshakeVersion)
        return false;
    // Recorded first, because every callback created below is tied to this extension.
    SetExtension(setup->extensionID);
    // Core comes straight from the set-up record, before any other table is looked up.
    host::Bound(sdk::TableId::Core) = {setup->coreHFT, 0x00020000};

    host::BoundTable& support = host::Bound(sdk::TableId::AcroSupport);
    support = {};
    if (HFT table = ASExtensionMgrGetHFT(ASAtomFromString("AcroSupport"), 0x00060000)) {
        support = {table, 0x00060000};
        support.version = HFTGetVersion(table);
    }
    // This request replaces whatever the lookup above found, and set-up fails without AcroSupport.
    support = RequestHostTable("AcroSupport", 0x00080000);
    if (support.table == nullptr) return false;

    for (const RequiredTable& required : kRequiredTables) {
        host::BoundTable bound = RequestHostTable(required.name, required.version);
        // A failure partway through returns false and leaves the tables bound so far in place.
        if (bound.table == nullptr) return false;
        host::Bound(required.id) = bound;
    }
    // Handed over only once every table is bound.
    setup->handshakeCallback = ASCallbackCreate(Extension(), ToGenericProc(&FillHandshakeCallbacks));
    return true;
}

}  // namespace scribova
