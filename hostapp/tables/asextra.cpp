// The "ASExtra" table: host text, cabinets, the file system and streams.
#include <cstring>
#include <string>

#include "hostapp/core/cabinet.h"
#include "hostapp/core/files.h"
#include "hostapp/core/host_text.h"
#include "hostapp/pdf/engine.h"
#include "hostapp/tables/impl.h"
#include "platform/win/system.h"

namespace {

// Cabinet files are small; a larger stream is not a cabinet.
constexpr size_t kMaxCabinetBytes = 64u << 20;

// Tags the value and picks the union member at compile time: bool goes to b, ASInt32 to i, any
// other type to d.
template <typename Value>
ASCabValue_ Scalar(ASCabValueType type, Value v) {
    ASCabValue_ out;
    out.type = type;
    if constexpr (std::is_same_v<Value, bool>) out.b = v;
    else if constexpr (std::is_same_v<Value, ASInt32>) out.i = v;
    else out.d = v;
    return out;
}

// A key present with another type counts as absent, so the typed getters fall back to their
// defaults.
const ASCabValue_* Typed(ASCab cab, const char* key, ASCabValueType type) {
    const ASCabValue_* v = hostapp::FindValue(cab, key);
    return v != nullptr && v->type == type ? v : nullptr;
}

}  // namespace

namespace hostimpl {

// ---- Host text ------------------------------------------------------------

ASText ASTextNew() { return hostapp::NewText(); }

ASText ASTextFromScriptText(const char* text, ASScript script) {
    if (text == nullptr) ASRaise(genErrBadParm);
    // The bytes are decoded with the code page mapped from the script; null raises.
    return hostapp::NewText(win::ToUtf16(text, hostapp::CodePageOfScript(script)));
}

ASText ASTextFromUnicode(const ASUns16* utf16, ASInt32 length) {
    // A length of -1 means zero-terminated; any other negative raises, while a non-negative length
    // copies exactly that many units, zeros included.
    if (utf16 == nullptr || length < -1) ASRaise(genErrBadParm);
    std::u16string text;
    if (length == -1) {
        for (const ASUns16* p = utf16; *p != 0; ++p) text += static_cast<char16_t>(*p);
    } else {
        text.assign(reinterpret_cast<const char16_t*>(utf16), static_cast<size_t>(length));
    }
    return hostapp::NewText(std::move(text));
}

const char* ASTextGetScriptText(ASText text, ASScript script) {
    ASTextRec_& t = hostapp::CheckedText(text);
    // The returned pointer refers to a buffer inside the text record that is rebuilt on each call,
    // so it lasts until the next such call on that text or its destruction.
    t.scriptCopy = win::FromUtf16(t.text, hostapp::CodePageOfScript(script));
    return t.scriptCopy.c_str();
}

const ASUns16* ASTextGetUnicode(ASText text) {
    ASTextRec_& t = hostapp::CheckedText(text);
    // Same lifetime rule as the script copy: the buffer is refreshed on every call.
    t.unicodeCopy = t.text;
    return reinterpret_cast<const ASUns16*>(t.unicodeCopy.c_str());
}

void ASTextDestroy(ASText text) { hostapp::DestroyText(text); }

void ASTextSetScriptText(ASText text, const char* value, ASScript script) {
    ASTextRec_& t = hostapp::CheckedText(text);
    if (value == nullptr) ASRaise(genErrBadParm);
    // Replaces the whole content; a null value raises after the text is validated.
    t.text = win::ToUtf16(value, hostapp::CodePageOfScript(script));
}

ASHostEncoding ASScriptToHostEncoding(ASScript script) {
    // The host encoding value is the code page number itself.
    return static_cast<ASHostEncoding>(hostapp::CodePageOfScript(script));
}

ASText ASTextDup(ASText text) { return hostapp::NewText(hostapp::CheckedText(text).text); }

ASText ASTextFromPDText(const char* bytes, ASInt32 length) {
    if (bytes == nullptr || length < 0) ASRaise(genErrBadParm);
    char* utf8 = nullptr;
    // The engine allocates the UTF-8 buffer; it is freed on both the throwing and normal paths
    // below.
    hostapp::pdf::Guard([&](fz_context* ctx) { utf8 = pdf_new_utf8_from_pdf_string(ctx, bytes, static_cast<size_t>(length)); });
    std::u16string text;
    try {
        text = win::ToUtf16(utf8, win::CP_UTF8);
    } catch (...) {
        fz_free(hostapp::pdf::Ctx(), utf8);
        throw;
    }
    fz_free(hostapp::pdf::Ctx(), utf8);
    return hostapp::NewText(std::move(text));
}

// ---- Cabinets -------------------------------------------------------------

ASCab ASCabNew() { return hostapp::NewCab(); }

void ASCabDestroy(ASCab cab) { hostapp::DestroyCab(cab); }

ASBool ASCabKnown(ASCab cab, const char* key) { return hostapp::FindValue(cab, key) != nullptr; }

ASInt32 ASCabGetType(ASCab cab, const char* key) {
    const ASCabValue_* v = hostapp::FindValue(cab, key);
    // An absent key gives kASValueUnknown.
    return v != nullptr ? v->type : kASValueUnknown;
}

void ASCabRemove(ASCab cab, const char* key) { hostapp::RemoveValue(cab, key); }

void ASCabPutBool(ASCab cab, const char* key, ASBool value) { hostapp::PutValue(cab, key, Scalar(kASValueBool, value)); }

void ASCabPutInt(ASCab cab, const char* key, ASInt32 value) {
    hostapp::PutValue(cab, key, Scalar(kASValueInteger, value));
}

void ASCabPutDouble(ASCab cab, const char* key, double value) {
    hostapp::PutValue(cab, key, Scalar(kASValueDouble, value));
}

void ASCabPutText(ASCab cab, const char* key, ASText value) {
    ASCabValue_ v;
    v.type = kASValueText;
    v.text = value;
    hostapp::PutValue(cab, key, v);
}

void ASCabPutCab(ASCab cab, const char* key, ASCab value) {
    ASCabValue_ v;
    v.type = kASValueCabinet;
    v.cab = value;
    hostapp::PutValue(cab, key, v);
}

ASBool ASCabGetBool(ASCab cab, const char* key, ASBool defaultValue) {
    const ASCabValue_* v = Typed(cab, key, kASValueBool);
    return v != nullptr ? v->b : defaultValue;
}

ASInt32 ASCabGetInt(ASCab cab, const char* key, ASInt32 defaultValue) {
    const ASCabValue_* v = Typed(cab, key, kASValueInteger);
    return v != nullptr ? v->i : defaultValue;
}

double ASCabGetDouble(ASCab cab, const char* key, double defaultValue) {
    // An integer reads as a double too, as it would be written by hand.
    if (const ASCabValue_* v = Typed(cab, key, kASValueDouble)) return v->d;
    // An integer stored with ASCabPutInt as 5 reads back here as 5.0.
    if (const ASCabValue_* v = Typed(cab, key, kASValueInteger)) return v->i;
    return defaultValue;
}

ASText ASCabGetText(ASCab cab, const char* key) {
    const ASCabValue_* v = Typed(cab, key, kASValueText);
    // Missing or differently typed keys give null, as in ASCabGetCab.
    return v != nullptr ? v->text : nullptr;
}

ASCab ASCabGetCab(ASCab cab, const char* key) {
    const ASCabValue_* v = Typed(cab, key, kASValueCabinet);
    return v != nullptr ? v->cab : nullptr;
}

// CheckedCab validates the handle before the count is taken.
ASInt32 ASCabNumEntries(ASCab cab) { return static_cast<ASInt32>(hostapp::CheckedCab(cab).entries.size()); }

ASCab ASCabReadFromStream(ASStm stream) {
    // The cap is passed to ReadAll so an oversized stream is not taken as a cabinet.
    return hostapp::DeserializeCab(hostapp::ReadAll(stream, kMaxCabinetBytes));
}

void ASCabWriteToStream(ASCab cab, ASStm stream) { hostapp::WriteAll(stream, hostapp::SerializeCab(cab)); }

// ---- Files and streams ----------------------------------------------------

ASFileSys ASGetDefaultFileSys() { return hostapp::DefaultFileSys(); }

ASFileSys ASGetDefaultUnicodeFileSys() { return hostapp::UnicodeFileSys(); }

// The last argument is ignored.
ASPathName ASFileSysCreatePathName(ASFileSys fileSys, ASAtom pathSpecType, const void* pathSpec, const void*) {
    return hostapp::CreatePathName(fileSys, pathSpecType, pathSpec);
}

// The file-system argument is ignored; the path alone decides the operation.
void ASFileSysReleasePath(ASFileSys, ASPathName path) { hostapp::ReleasePath(path); }

ASPathName ASFileSysAcquireParentPath(ASFileSys, ASPathName path) { return hostapp::ParentPath(path); }

ASErrorCode ASFileSysCreateFolder(ASFileSys, ASPathName path, ASBool recursive) {
    return hostapp::CreateFolder(path, recursive);
}

ASErrorCode ASFileSysOpenFile(ASFileSys, ASPathName path, ASFileMode mode, ASFile* file) {
    return hostapp::OpenFile(path, mode, file);
}

ASErrorCode ASFileClose(ASFile file) { return hostapp::CloseFile(file); }

// The size hint is ignored; the flag passed to OpenStream selects reading or writing.
ASStm ASFileStmRdOpen(ASFile file, ASSize_t) { return hostapp::OpenStream(file, false); }

ASStm ASFileStmWrOpen(ASFile file, ASSize_t) { return hostapp::OpenStream(file, true); }

void ASStmClose(ASStm stream) { hostapp::CloseStream(stream); }

ASInt32 ASStmRead(char* buffer, ASSize_t itemSize, ASSize_t nItems, ASStm stream) {
    // A zero item size or count returns 0 without touching the stream.
    if (itemSize == 0 || nItems == 0) return 0;
    // Keeps the byte total within 0x7FFFFFFF so the product and the later cast cannot overflow;
    // with itemSize 4, any nItems above 536870911 raises.
    if (nItems > 0x7FFFFFFF / itemSize) ASRaise(genErrBadParm);
    // Bytes are divided back into whole items, so a partial trailing item is not counted: 10 bytes
    // with itemSize 4 return 2.
    return hostapp::ReadStream(stream, buffer, itemSize * nItems) / static_cast<ASInt32>(itemSize);
}

ASInt32 ASStmWrite(const char* buffer, ASSize_t itemSize, ASSize_t nItems, ASStm stream) {
    if (itemSize == 0 || nItems == 0) return 0;
    if (nItems > 0x7FFFFFFF / itemSize) ASRaise(genErrBadParm);
    return hostapp::WriteStream(stream, buffer, itemSize * nItems) / static_cast<ASInt32>(itemSize);
}

}  // namespace hostimpl
