// The "Core" table: atoms, table grants, callbacks, configuration, memory,
// error strings.
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostapp/core/application.h"
#include "hostapp/core/atoms.h"
#include "hostapp/core/extension_callbacks.h"
#include "hostapp/core/table_server.h"
#include "hostapp/tables/impl.h"

namespace hostimpl {

ASAtom ASAtomFromString(const char* str) { return hostapp::InternAtom(str); }

const char* ASAtomGetString(ASAtom atom) {
    const char* s = hostapp::AtomString(atom);
    // An unknown atom raises rather than yielding null.
    if (s == nullptr) ASRaise(genErrBadParm);
    return s;
}

ASBool ASAtomExistsForString(const char* str) { return hostapp::AtomExists(str); }

HFT ASExtensionMgrGetHFT(ASAtom name, ASUns32 version) { return hostapp::GrantTable(name, version); }

ASCallback ASCallbackCreate(ExtensionID extension, ASGenericProc proc) {
    return hostapp::CreateCallback(extension, proc);
}

void ASCallbackDestroy(ASCallback callback) { hostapp::DestroyCallback(callback); }

void* ASGetConfiguration(ASAtom key) {
    const char* name = hostapp::AtomString(key);
    // Unknown atoms and every key other than "CanEdit" give null.
    if (name == nullptr) return nullptr;
    // Non-null means "yes"; the value itself carries no further meaning.
    static int yes = 1;
    // The pointer refers to a static, so it stays valid after return.
    if (std::strcmp(name, "CanEdit") == 0) return hostapp::Options().canEdit ? &yes : nullptr;
    return nullptr;
}

const char* ASGetErrorString(ASErrorCode code, char* buffer, ASSize_t size) {
    // Codes not listed below keep this text.
    const char* text = "Unknown error";
    switch (code) {
        case genErrNoError: text = "No error"; break;
        case genErrNoMemory: text = "Out of memory"; break;
        case genErrBadParm: text = "Bad parameter"; break;
        case genErrNoEntry: text = "The host does not offer this operation"; break;
        case genErrNotImplemented: text = "Not implemented"; break;
        case genErrCancelled: text = "Cancelled"; break;
        case fileErrNotFound: text = "File not found"; break;
        case fileErrOpenFailed: text = "The file could not be opened"; break;
        case fileErrRead: text = "The file could not be read"; break;
        case fileErrWrite: text = "The file could not be written"; break;
        case fileErrBadFormat: text = "The file is damaged or of an unknown form"; break;
        case pdErrBadDoc: text = "The file is damaged and could not be repaired, or is not a PDF file"; break;
        case pdErrNeedPassword: text = "The document is encrypted and needs a password"; break;
        case pdErrBadPageNumber: text = "There is no page with that number"; break;
        case pdErrNotPermitted: text = "The document's security settings do not permit this"; break;
        case pdErrSaveFailed: text = "The document could not be saved"; break;
        case pdErrBadContent: text = "The page content cannot be read or changed"; break;
        default: break;
    }
    // With a buffer, at most size-1 characters are copied and the end is always terminated: size 6
    // turns "Bad parameter" into "Bad p". Without a buffer, or with size 0, the static literal is
    // returned.
    if (buffer != nullptr && size > 0) {
        std::strncpy(buffer, text, size - 1);
        buffer[size - 1] = '\0';
        return buffer;
    }
    return text;
}

// A zero request allocates one byte, so a successful call returns a non-null block.
void* ASmalloc(ASSize_t size) { return std::malloc(size == 0 ? 1 : size); }

void ASfree(void* block) { std::free(block); }

}  // namespace hostimpl
