// The "Cos" table: the document's object store. Every object handle belongs
// to its document and stays valid until the document closes.
#include <cstring>

#include "hostapp/core/atoms.h"
#include "hostapp/pdf/model.h"
#include "hostapp/tables/impl.h"

using namespace hostapp::pdf;

namespace {

// Resolves a Cos document handle to its document record. A null handle, or one with no document,
// raises genErrBadParm; CheckDoc then checks the record itself.
PDDocRec_& DocOf(CosDoc doc) {
    if (doc == nullptr || doc->doc == nullptr) ASRaise(genErrBadParm);
    return CheckDoc(doc->doc);
}

// An object carries its owning document directly, so this overload skips CheckDoc. A null or
// orphaned handle raises pdErrBadCosObj instead of genErrBadParm.
PDDocRec_& DocOf(CosObj obj) {
    if (obj == nullptr || obj->doc == nullptr) ASRaise(pdErrBadCosObj);
    return *obj->doc;
}

// Builds a new name object from an atom. The caller owns the returned reference and must drop it,
// as CosDictPut does after its put. An atom with no string raises genErrBadParm.
pdf_obj* NameObj(ASAtom key) {
    const char* name = hostapp::AtomString(key);
    if (name == nullptr) ASRaise(genErrBadParm);
    pdf_obj* out = nullptr;
    Guard([&](fz_context* ctx) { out = pdf_new_name(ctx, name); });
    return out;
}

// Wraps a newly made object (dropping the maker's reference), as an indirect
// object of the document when asked.
CosObj Adopt(PDDocRec_& doc, pdf_obj* made, ASBool indirect) {
    // Without indirect, the made object itself is wrapped. With it, result becomes the reference
    // pdf_add_object returns, and the direct object is dropped either way; on failure it is
    // dropped before raising, so it is not leaked.
    pdf_obj* result = made;
    if (indirect) {
        const bool ok = TryGuard([&](fz_context* ctx) { result = pdf_add_object(ctx, doc.doc, made); });
        if (!ok) {
            pdf_drop_obj(Ctx(), made);
            ASRaise(pdErrBadCosObj);
        }
        pdf_drop_obj(Ctx(), made);
    }
    // The local reference is dropped right after wrapping, so the object's lifetime from here on
    // rests on what WrapNewObj keeps.
    CosObj handle = WrapNewObj(doc, result);
    pdf_drop_obj(Ctx(), result);
    return handle;
}

// Shared path of the CosNew* functions. It checks the document, then runs the maker under Guard,
// so a library error surfaces as genErrNoMemory. The fresh reference goes to Adopt, which owns it
// from then on. The library document is copied out first so the maker receives it directly.
template <typename Maker>
CosObj MakeObj(CosDoc cosDoc, ASBool indirect, Maker&& maker) {
    PDDocRec_& doc = DocOf(cosDoc);
    pdf_obj* made = nullptr;
    pdf_document* pdoc = doc.doc;
    Guard([&](fz_context* ctx) { made = maker(ctx, pdoc); }, genErrNoMemory);
    return Adopt(doc, made, indirect);
}

// Returns the raw object only when it is a dictionary. A failed test, or an error inside TryGuard,
// leaves ok false and raises pdErrBadCosObj.
pdf_obj* CheckDict(CosObj dict) {
    pdf_obj* obj = Unwrap(dict);
    bool ok = false;
    TryGuard([&](fz_context* ctx) { ok = pdf_is_dict(ctx, obj) != 0; });
    if (!ok) ASRaise(pdErrBadCosObj);
    return obj;
}

// Same check as CheckDict, for arrays; anything else raises pdErrBadCosObj.
pdf_obj* CheckArray(CosObj array) {
    pdf_obj* obj = Unwrap(array);
    bool ok = false;
    TryGuard([&](fz_context* ctx) { ok = pdf_is_array(ctx, obj) != 0; });
    if (!ok) ASRaise(pdErrBadCosObj);
    return obj;
}

// Whether writing this key may change which page a page number finds: the
// keys that shape the page tree, or lead to it.
bool ShapesPageTree(ASAtom key) {
    // Names are compared as strings, and an atom with no string counts as harmless. The target
    // dictionary is not checked to be a tree node, so putting Count into any dictionary still
    // drops the cached page map.
    const char* name = hostapp::AtomString(key);
    if (name == nullptr) return false;
    for (const char* shaping : {"Kids", "Count", "Type", "Parent", "Pages", "Root"})
        if (std::strcmp(name, shaping) == 0) return true;
    return false;
}

// Whether an array may be a page tree node's Kids: it is, or it stands on
// its own as an object (then who refers to it is not known).
bool MayBeKids(PDDocRec_& doc, pdf_obj* array) {
    // may starts true, so an array whose holder cannot be found (parent number 0 or less), or
    // whose check throws early, is treated as possible Kids. Otherwise the holding object is
    // loaded, and the array counts as Kids if it is that object itself or the resolved value of
    // its Kids entry.
    bool may = true;
    TryGuard([&](fz_context* ctx) {
        const int num = pdf_obj_parent_num(ctx, array);
        if (num <= 0) return;
        pdf_obj* holder = pdf_load_object(ctx, doc.doc, num);
        // Resolving Kids can raise on a broken file: the holder is dropped
        // either way.
        fz_try(ctx) {
            may = holder == array || pdf_resolve_indirect(ctx, pdf_dict_get(ctx, holder, PDF_NAME(Kids))) == array;
        }
        fz_always(ctx) { pdf_drop_obj(ctx, holder); }
        // The rethrow lets TryGuard see the failure after the holder is dropped; may keeps its
        // true start, erring toward dropping the map.
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    return may;
}

// A page's size and turn come from these (inherited from the tree's nodes too).
bool ShapesPage(ASAtom key) {
    // These keys do not move pages, so BeforeDictWrite only counts writes to them. An atom without
    // a string never matches.
    const char* name = hostapp::AtomString(key);
    if (name == nullptr) return false;
    for (const char* shaping : {"MediaBox", "CropBox", "Rotate"})
        if (std::strcmp(name, shaping) == 0) return true;
    return false;
}

// Runs before the write is tried, so the map is dropped or the counter bumped even if the put then
// fails. A tree-shaping key drops the whole map; a page-shaping key only increments
// pageShapeChanges.
void BeforeDictWrite(CosObj dict, ASAtom key) {
    if (ShapesPageTree(key)) ForgetPageTreeMap(DocOf(dict));
    else if (ShapesPage(key)) ++DocOf(dict).pageShapeChanges;
}

// The Kids test runs only when a page map is cached. With none there is nothing to forget, and
// MayBeKids' object load is skipped.
void BeforeArrayWrite(CosObj array, pdf_obj* a) {
    PDDocRec_& doc = DocOf(array);
    if (doc.pageMap != nullptr && MayBeKids(doc, a)) ForgetPageTreeMap(doc);
}

// A null value passes here; each caller decides on null. CosDictPut rejects it, while the array
// writers store PDF null.
void CheckSameDoc(CosObj container, CosObj value) {
    if (value != nullptr && value->doc != container->doc) ASRaise(genErrBadParm);
}

}  // namespace

namespace hostimpl {

// A null unwrapped object reads as CosNull, as does any object that matches none of the tests, PDF
// null among them. Integers are tested before reals, so 3 is CosInteger and 3.5 is CosFixed.
ASInt32 CosObjGetType(CosObj obj) {
    pdf_obj* o = Unwrap(obj);
    if (o == nullptr) return CosNull;
    ASInt32 type = CosNull;
    Guard([&](fz_context* ctx) {
        if (pdf_is_int(ctx, o)) type = CosInteger;
        else if (pdf_is_real(ctx, o)) type = CosFixed;
        else if (pdf_is_bool(ctx, o)) type = CosBoolean;
        else if (pdf_is_name(ctx, o)) type = CosName;
        else if (pdf_is_string(ctx, o)) type = CosString;
        else if (pdf_is_stream(ctx, o)) type = CosStream;
        else if (pdf_is_dict(ctx, o)) type = CosDict;
        else if (pdf_is_array(ctx, o)) type = CosArray;
    });
    return type;
}

// Two null objects are equal; one null alone is not. Both sides are resolved first, so a reference
// equals the object it points to. Dictionaries and arrays equal only themselves, while other kinds
// compare by value, so two separate integer objects holding 7 are equal.
ASBool CosObjEqual(CosObj a, CosObj b) {
    pdf_obj* x = Unwrap(a);
    pdf_obj* y = Unwrap(b);
    if (x == nullptr || y == nullptr) return x == y;
    bool equal = false;
    Guard([&](fz_context* ctx) {
        pdf_obj* rx = pdf_resolve_indirect(ctx, x);
        pdf_obj* ry = pdf_resolve_indirect(ctx, y);
        if (rx == ry) equal = true;
        else if (pdf_is_dict(ctx, rx) || pdf_is_array(ctx, rx)) equal = false;   // composites: identity
        else equal = pdf_objcmp(ctx, rx, ry) == 0;
    });
    return equal;
}

// An object counts as indirect when IndirectNumber finds a positive object number for it in its
// own document.
ASBool CosObjIsIndirect(CosObj obj) {
    pdf_obj* o = Unwrap(obj);
    bool indirect = false;
    if (o != nullptr)
        Guard([&](fz_context* ctx) { indirect = IndirectNumber(ctx, obj->doc->doc, o) > 0; });
    return indirect;
}

// Gives that object number, or 0 when the object is null.
ASInt32 CosObjGetID(CosObj obj) {
    pdf_obj* o = Unwrap(obj);
    ASInt32 num = 0;
    if (o != nullptr) Guard([&](fz_context* ctx) { num = IndirectNumber(ctx, obj->doc->doc, o); });
    return num;
}

CosDoc CosObjGetDoc(CosObj obj) { return &DocOf(obj).cos; }

CosObj CosNewInteger(CosDoc doc, ASBool indirect, ASInt32 value) {
    return MakeObj(doc, indirect, [value](fz_context* ctx, pdf_document*) { return pdf_new_int(ctx, value); });
}

CosObj CosNewFixed(CosDoc doc, ASBool indirect, ASFixed value) {
    // FixedToFloat gives a double that is then narrowed to float for pdf_new_real, so any
    // precision beyond float is lost.
    const float v = static_cast<float>(FixedToFloat(value));
    return MakeObj(doc, indirect, [v](fz_context* ctx, pdf_document*) { return pdf_new_real(ctx, v); });
}

// The double is narrowed to float, so CosDoubleValue may not give back the exact value passed in.
CosObj CosNewDouble(CosDoc doc, ASBool indirect, double value) {
    const float v = static_cast<float>(value);
    return MakeObj(doc, indirect, [v](fz_context* ctx, pdf_document*) { return pdf_new_real(ctx, v); });
}

CosObj CosNewBoolean(CosDoc doc, ASBool indirect, ASBool value) {
    // The shared true and false constants are used, so the maker allocates nothing. Adopt still
    // wraps the value and, when indirect is set, stores it under a new object number.
    return MakeObj(doc, indirect, [value](fz_context*, pdf_document*) { return value ? PDF_TRUE : PDF_FALSE; });
}

CosObj CosNewName(CosDoc doc, ASBool indirect, ASAtom name) {
    const char* text = hostapp::AtomString(name);
    // The atom is checked before MakeObj, so an unknown atom raises genErrBadParm rather than the
    // maker's genErrNoMemory.
    if (text == nullptr) ASRaise(genErrBadParm);
    return MakeObj(doc, indirect, [text](fz_context* ctx, pdf_document*) { return pdf_new_name(ctx, text); });
}

CosObj CosNewString(CosDoc doc, ASBool indirect, const char* bytes, ASInt32 length) {
    // Null bytes are allowed only with length 0, which makes an empty string; a negative length
    // raises.
    if (bytes == nullptr && length > 0) ASRaise(genErrBadParm);
    if (length < 0) ASRaise(genErrBadParm);
    return MakeObj(doc, indirect, [bytes, length](fz_context* ctx, pdf_document*) {
        return pdf_new_string(ctx, bytes == nullptr ? "" : bytes, static_cast<size_t>(length));
    });
}

CosObj CosNewDict(CosDoc doc, ASBool indirect, ASInt32 capacity) {
    // A capacity of zero or less becomes 4.
    const int cap = capacity > 0 ? capacity : 4;
    return MakeObj(doc, indirect, [cap](fz_context* ctx, pdf_document* d) { return pdf_new_dict(ctx, d, cap); });
}

CosObj CosNewArray(CosDoc doc, ASBool indirect, ASInt32 capacity) {
    const int cap = capacity > 0 ? capacity : 4;
    return MakeObj(doc, indirect, [cap](fz_context* ctx, pdf_document* d) { return pdf_new_array(ctx, d, cap); });
}

ASInt32 CosIntegerValue(CosObj obj) {
    pdf_obj* o = Unwrap(obj);
    ASInt32 v = 0;
    bool ok = false;
    Guard([&](fz_context* ctx) {
        // pdf_is_number accepts reals as well as integers, so a real object is accepted here and
        // converted through pdf_to_int. Non-numbers raise pdErrBadCosObj after the conversion has
        // run.
        ok = pdf_is_number(ctx, o) != 0;
        v = pdf_to_int(ctx, o);
    });
    if (!ok) ASRaise(pdErrBadCosObj);
    return v;
}

double CosDoubleValue(CosObj obj) {
    pdf_obj* o = Unwrap(obj);
    double v = 0;
    bool ok = false;
    Guard([&](fz_context* ctx) {
        // Integers are accepted too and read as reals. A non-number raises pdErrBadCosObj.
        ok = pdf_is_number(ctx, o) != 0;
        v = pdf_to_real(ctx, o);
    });
    if (!ok) ASRaise(pdErrBadCosObj);
    return v;
}

// The double goes through FloatToFixed, so the value is limited by what ASFixed can hold.
ASFixed CosFixedValue(CosObj obj) { return FloatToFixed(CosDoubleValue(obj)); }

ASBool CosBooleanValue(CosObj obj) {
    pdf_obj* o = Unwrap(obj);
    bool ok = false, v = false;
    Guard([&](fz_context* ctx) {
        ok = pdf_is_bool(ctx, o) != 0;
        v = pdf_to_bool(ctx, o) != 0;
    });
    if (!ok) ASRaise(pdErrBadCosObj);
    return v;
}

// Only a name yields a string here, so a non-name raises pdErrBadCosObj. The name is interned so
// the atom does not depend on the object.
ASAtom CosNameValue(CosObj obj) {
    pdf_obj* o = Unwrap(obj);
    const char* name = nullptr;
    Guard([&](fz_context* ctx) {
        if (pdf_is_name(ctx, o)) name = pdf_to_name(ctx, o);
    });
    if (name == nullptr) ASRaise(pdErrBadCosObj);
    return hostapp::InternAtom(name);
}

// The pointer pdf_to_string gives is returned as is, with no copy made here. length is optional,
// and the size_t length is narrowed to ASInt32.
const char* CosStringValue(CosObj obj, ASInt32* length) {
    pdf_obj* o = Unwrap(obj);
    const char* bytes = nullptr;
    size_t n = 0;
    Guard([&](fz_context* ctx) {
        if (pdf_is_string(ctx, o)) bytes = pdf_to_string(ctx, o, &n);
    });
    if (bytes == nullptr) ASRaise(pdErrBadCosObj);
    if (length != nullptr) *length = static_cast<ASInt32>(n);
    return bytes;
}

// A missing key and a value that pdf_is_null accepts both come back as a null handle.
CosObj CosDictGet(CosObj dict, ASAtom key) {
    pdf_obj* d = CheckDict(dict);
    const char* name = hostapp::AtomString(key);
    if (name == nullptr) ASRaise(genErrBadParm);
    pdf_obj* value = nullptr;
    Guard([&](fz_context* ctx) {
        value = pdf_dict_gets(ctx, d, name);
        if (pdf_is_null(ctx, value)) value = nullptr;
    });
    return WrapObj(DocOf(dict), value);
}

// Known means present with a non-null value, because CosDictGet maps null values to a null handle.
ASBool CosDictKnown(CosObj dict, ASAtom key) { return CosDictGet(dict, key) != nullptr; }

// All checks come before any change: dictionary type, same document, non-null value, and a key
// with a string. The page-map update precedes the put, the key object is dropped whether or not
// the put succeeds, and the document is marked changed only on success.
void CosDictPut(CosObj dict, ASAtom key, CosObj value) {
    pdf_obj* d = CheckDict(dict);
    CheckSameDoc(dict, value);
    if (value == nullptr) ASRaise(genErrBadParm);
    pdf_obj* k = NameObj(key);
    pdf_obj* v = Unwrap(value);
    BeforeDictWrite(dict, key);
    const bool ok = TryGuard([&](fz_context* ctx) { pdf_dict_put(ctx, d, k, v); });
    pdf_drop_obj(Ctx(), k);
    if (!ok) ASRaise(pdErrBadCosObj);
    MarkChanged(DocOf(dict));
}

void CosDictRemove(CosObj dict, ASAtom key) {
    pdf_obj* d = CheckDict(dict);
    const char* name = hostapp::AtomString(key);
    if (name == nullptr) ASRaise(genErrBadParm);
    BeforeDictWrite(dict, key);
    // A library error while deleting becomes pdErrBadCosObj; the page-map update has already
    // happened by then.
    Guard([&](fz_context* ctx) { pdf_dict_dels(ctx, d, name); }, pdErrBadCosObj);
    MarkChanged(DocOf(dict));
}

ASInt32 CosDictLength(CosObj dict) {
    pdf_obj* d = CheckDict(dict);
    ASInt32 n = 0;
    Guard([&](fz_context* ctx) { n = pdf_dict_len(ctx, d); });
    return n;
}

// index must lie in 0 to length-1. An out-of-range index, or a key that is not a name, leaves name
// null and raises genErrBadParm.
ASAtom CosDictKeyAt(CosObj dict, ASInt32 index) {
    pdf_obj* d = CheckDict(dict);
    const char* name = nullptr;
    Guard([&](fz_context* ctx) {
        if (index >= 0 && index < pdf_dict_len(ctx, d)) name = pdf_to_name(ctx, pdf_dict_get_key(ctx, d, index));
    });
    if (name == nullptr) ASRaise(genErrBadParm);
    return hostapp::InternAtom(name);
}

ASInt32 CosArrayLength(CosObj array) {
    pdf_obj* a = CheckArray(array);
    ASInt32 n = 0;
    Guard([&](fz_context* ctx) { n = pdf_array_len(ctx, a); });
    return n;
}

// An out-of-range index and a PDF null entry both give a null handle rather than raising, unlike
// CosArrayPut.
CosObj CosArrayGet(CosObj array, ASInt32 index) {
    pdf_obj* a = CheckArray(array);
    pdf_obj* value = nullptr;
    Guard([&](fz_context* ctx) {
        if (index >= 0 && index < pdf_array_len(ctx, a)) value = pdf_array_get(ctx, a, index);
        if (pdf_is_null(ctx, value)) value = nullptr;
    });
    return WrapObj(DocOf(array), value);
}

// index may equal the length, which appends: on a 3-element array, index 3 pushes a fourth entry
// and index 4 raises genErrBadParm. A null value handle is stored as PDF null. The page map may be
// dropped before the range check, so even a rejected put can clear it.
void CosArrayPut(CosObj array, ASInt32 index, CosObj value) {
    pdf_obj* a = CheckArray(array);
    CheckSameDoc(array, value);
    pdf_obj* v = Unwrap(value);
    BeforeArrayWrite(array, a);
    bool inRange = false;
    Guard([&](fz_context* ctx) {
        const int n = pdf_array_len(ctx, a);
        inRange = index >= 0 && index <= n;
        if (!inRange) return;
        if (index == n) pdf_array_push(ctx, a, v != nullptr ? v : PDF_NULL);
        else pdf_array_put(ctx, a, index, v != nullptr ? v : PDF_NULL);
    }, pdErrBadCosObj);
    if (!inRange) ASRaise(genErrBadParm);
    MarkChanged(DocOf(array));
}

// Position 0 inserts at the front and a position equal to the length appends; anything past that
// raises genErrBadParm after the page-map check.
void CosArrayInsert(CosObj array, ASInt32 position, CosObj value) {
    pdf_obj* a = CheckArray(array);
    CheckSameDoc(array, value);
    pdf_obj* v = Unwrap(value);
    BeforeArrayWrite(array, a);
    bool inRange = false;
    Guard([&](fz_context* ctx) {
        const int n = pdf_array_len(ctx, a);
        inRange = position >= 0 && position <= n;
        if (inRange) pdf_array_insert(ctx, a, v != nullptr ? v : PDF_NULL, position);
    }, pdErrBadCosObj);
    if (!inRange) ASRaise(genErrBadParm);
    MarkChanged(DocOf(array));
}

// Only existing indexes 0 to length-1 can be removed; others raise genErrBadParm.
void CosArrayRemoveNth(CosObj array, ASInt32 index) {
    pdf_obj* a = CheckArray(array);
    BeforeArrayWrite(array, a);
    bool inRange = false;
    Guard([&](fz_context* ctx) {
        inRange = index >= 0 && index < pdf_array_len(ctx, a);
        if (inRange) pdf_array_delete(ctx, a, index);
    }, pdErrBadCosObj);
    if (!inRange) ASRaise(genErrBadParm);
    MarkChanged(DocOf(array));
}

CosObj CosDocGetRoot(CosDoc cosDoc) {
    PDDocRec_& doc = DocOf(cosDoc);
    pdf_obj* root = nullptr;
    // Root is read from the trailer dictionary as stored.
    Guard([&](fz_context* ctx) { root = pdf_dict_get(ctx, pdf_trailer(ctx, doc.doc), PDF_NAME(Root)); });
    return WrapObj(doc, root);
}

}  // namespace hostimpl
