// The "AcroView" entries of the text selection, the document progress
// monitor and the cancel test.
#include "hostapp/core/atoms.h"
#include "hostapp/core/extension_callbacks.h"
#include "hostapp/tables/impl.h"
#include "hostapp/text/text_services.h"
#include "sdk/text.h"

namespace {

// The one progress monitor the host has; its client data identifies it.
int gDocProgressMonitor = 0;

// Progress calls accept only the address of gDocProgressMonitor, which AVAppGetDocProgressMonitor
// hands out; any other pointer raises.
void CheckMonitor(void* clientData) {
    if (clientData != &gDocProgressMonitor) ASRaise(genErrBadParm);
}

}  // namespace

namespace hostimpl {

ASAtom AVDocGetSelectionType(AVDoc doc) {
    if (doc == nullptr) ASRaise(genErrBadParm);
    // Text is the only selection kind: the "Text" atom when a selection exists, ASAtomNull
    // otherwise.
    return hostapp::text::SelectionOf(doc) != nullptr ? hostapp::InternAtom("Text") : ASAtomNull;
}

void* AVDocGetSelection(AVDoc doc) {
    if (doc == nullptr) ASRaise(genErrBadParm);
    // Null when the document has no selection.
    return const_cast<hostapp::text::TextSelection*>(hostapp::text::SelectionOf(doc));
}

ASBool AVDocClearSelection(AVDoc doc, ASBool highlight) {
    (void)highlight;   // nothing is drawn for a selection in this host
    if (doc == nullptr) ASRaise(genErrBadParm);
    return hostapp::text::ClearSelection(doc);
}

void AVDocEnumTextSelectionQuads(AVDoc doc, ASCallback proc, void* clientData) {
    if (doc == nullptr || proc == nullptr) ASRaise(genErrBadParm);
    const hostapp::text::TextSelection* selection = hostapp::text::SelectionOf(doc);
    if (selection == nullptr) return;
    // A copy: the procedure may clear or change the selection.
    const std::vector<hostapp::text::SelectedChar> chars = selection->chars;
    for (const hostapp::text::SelectedChar& c : chars) {
        const auto more = hostapp::Invoke<AVTextSelectQuadProc>(proc, doc, c.page, c.quad.data(), clientData);
        // Enumeration stops at the first callback that returns false, and also when Invoke yields
        // no value.
        if (!more.value_or(false)) break;
    }
}

ASBool AVAppGetDocProgressMonitor(void** clientData) {
    if (clientData != nullptr) *clientData = &gDocProgressMonitor;
    // Always succeeds; clientData is optional and only written when given.
    return true;
}

void AVProgressBeginOperation(void* clientData) {
    CheckMonitor(clientData);
    hostapp::text::BeginProgress();
}

void AVProgressEndOperation(void* clientData) {
    CheckMonitor(clientData);
    hostapp::text::EndProgress();
}

void AVProgressSetDuration(ASInt32 duration, void* clientData) {
    CheckMonitor(clientData);
    hostapp::text::SetProgressDuration(duration);
}

ASInt32 AVProgressGetDuration(void* clientData) {
    CheckMonitor(clientData);
    return hostapp::text::Progress().duration;
}

void AVProgressSetCurrValue(ASInt32 value, void* clientData) {
    CheckMonitor(clientData);
    hostapp::text::SetProgressValue(value);
}

ASInt32 AVProgressGetCurrValue(void* clientData) {
    CheckMonitor(clientData);
    return hostapp::text::Progress().value;
}

void AVProgressSetText(const char* text, void* clientData) {
    CheckMonitor(clientData);
    // A null text is stored as an empty string.
    hostapp::text::SetProgressText(text != nullptr ? text : "");
}

ASBool AVAppCancelRequested() { return hostapp::text::CancelRequested(); }

}  // namespace hostimpl
