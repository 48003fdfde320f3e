/*
 * Implements BSTRs, one-dimensional safe arrays of VT_I4 or VT_VARIANT, and variant clear and copy
 * on plain heap memory. Strings carry a byte-length prefix just before the pointer callers see.
 * The array's stored element type decides how its data is freed: variant arrays are built with
 * new[] and freed with delete[], integer arrays with calloc and free. VariantClear and VariantCopy
 * recurse through SafeArrayDestroy and SafeArrayCopy for array variants. The lock count raised by
 * SafeArrayLock and SafeArrayAccessData blocks destruction and element writes until it is
 * released.
 */
#include "platform/com/variant.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace win {

// ---- Strings -------------------------------------------------------------------
// Layout: a 32-bit byte length, then the characters, then a terminating zero.

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // For a 2-character string with 2-byte characters, this allocates 4 + 3 * 2 = 10 bytes and
    // stores 4 in the prefix; the returned pointer is just past the prefix.
    auto* block = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(OLECHAR)));
    if (!block) return nullptr;
    *block = length * sizeof(OLECHAR);
    auto* chars = reinterpret_cast<OLECHAR*>(block + 1);
    // A null text gives length zeroed characters rather than failing.
    if (text) std::memcpy(chars, text, length * sizeof(OLECHAR));
    else std::memset(chars, 0, length * sizeof(OLECHAR));
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
    // A null input yields a null BSTR, which SysStringLen reports as length 0 and SysFreeString
    // ignores.
    if (!text) return nullptr;
    UINT length = 0;
    while (text[length]) ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    // Steps back over the prefix to free the block malloc returned, so only pointers from
    // SysAllocStringLen may be passed.
    if (text) std::free(reinterpret_cast<std::uint32_t*>(text) - 1);
}

UINT SysStringLen(BSTR text) {
    // The prefix holds bytes, so a prefix of 4 gives a length of 2 with 2-byte characters.
    return text ? reinterpret_cast<std::uint32_t*>(text)[-1] / sizeof(OLECHAR) : 0;
}

// ---- Safe arrays ---------------------------------------------------------------

namespace {

// Only these two element types are supported; 0 makes SafeArrayCreateVector refuse the type.
ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
        case VT_I4: return sizeof(LONG);
        case VT_VARIANT: return sizeof(VARIANT);
        default: return 0;
    }
}

// Offset of the element at index, or -1 when out of bounds.
long OffsetOf(const SAFEARRAY* array, const LONG* index) {
    // Only the first dimension is consulted. Example: with lower bound 1 and 3 elements, indexes 1
    // to 3 give offsets 0 to 2, while index 0 or 4 gives -1.
    const long i = static_cast<long>(*index) - array->rgsabound[0].lLbound;
    if (i < 0 || i >= static_cast<long>(array->rgsabound[0].cElements)) return -1;
    return i;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count) {
    const ULONG size = ElementSize(vt);
    if (size == 0) return nullptr;
    auto* array = new (std::nothrow) SAFEARRAY;
    if (!array) return nullptr;
    array->cbElements = size;
    array->vt = vt;
    array->rgsabound[0] = {count, lowerBound};
    if (vt == VT_VARIANT) {
        // At least one element is allocated, so pvData stays non-null for empty arrays and null
        // means out of memory. new[] runs VARIANT's constructor, so every slot starts VT_EMPTY.
        array->pvData = new (std::nothrow) VARIANT[count == 0 ? 1 : count];
    } else {
        // calloc zero-fills the integers; SafeArrayDestroy frees by the same vt test, pairing
        // new[] with delete[] and calloc with free.
        array->pvData = std::calloc(count == 0 ? 1 : count, size);
    }
    if (!array->pvData) {
        delete array;
        return nullptr;
    }
    return array;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
    if (dims != 1 || !bounds) return nullptr;
    return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    // While SafeArrayLock or SafeArrayAccessData holds a lock, the array and its elements are left
    // untouched.
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    if (array->vt == VT_VARIANT) {
        auto* items = static_cast<VARIANT*>(array->pvData);
        // Each element is cleared first, so strings, interfaces and nested arrays inside it are
        // released.
        for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) VariantClear(&items[i]);
        delete[] items;
    } else {
        std::free(array->pvData);
    }
    delete array;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    if (dim != 1) return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound + static_cast<LONG>(array->rgsabound[0].cElements) - 1;
    return S_OK;
}

// cDims defaults to 1, and nothing in these functions changes it.
UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (!array || !vt) return E_INVALIDARG;
    *vt = array->vt;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value) {
    if (!array || !index || !value) return E_INVALIDARG;
    const long at = OffsetOf(array, index);
    if (at < 0) return DISP_E_BADINDEX;
    if (array->vt == VT_VARIANT) {
        auto* out = static_cast<VARIANT*>(value);
        // out is initialised first, so VariantCopy's clear of out does not act on whatever the
        // caller's memory held.
        VariantInit(out);
        return VariantCopy(out, static_cast<VARIANT*>(array->pvData) + at);
    }
    std::memcpy(value, static_cast<char*>(array->pvData) + at * array->cbElements, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value) {
    if (!array || !index || !value) return E_INVALIDARG;
    const long at = OffsetOf(array, index);
    if (at < 0) return DISP_E_BADINDEX;
    // Checked after the bounds, so a bad index reports DISP_E_BADINDEX even on a locked array.
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    if (array->vt == VT_VARIANT) {
        auto* slot = static_cast<VARIANT*>(array->pvData) + at;
        // The old value is released before the new one is copied in.
        VariantClear(slot);
        return VariantCopy(slot, static_cast<VARIANT*>(value));
    }
    std::memcpy(static_cast<char*>(array->pvData) + at * array->cbElements, value, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    // An unlock without a matching lock fails rather than wrapping the count.
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) return E_INVALIDARG;
    // This counts as a lock, so SafeArrayDestroy and SafeArrayPutElement refuse until
    // SafeArrayUnaccessData.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy) {
    if (!array || !copy) return E_INVALIDARG;
    *copy = nullptr;
    SAFEARRAY* out = SafeArrayCreateVector(array->vt, array->rgsabound[0].lLbound, array->rgsabound[0].cElements);
    if (!out) return E_OUTOFMEMORY;
    if (array->vt == VT_VARIANT) {
        auto* from = static_cast<VARIANT*>(array->pvData);
        auto* to = static_cast<VARIANT*>(out->pvData);
        for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) {
            const HRESULT hr = VariantCopy(&to[i], &from[i]);
            if (FAILED(hr)) {
                // A failed element copy destroys the partial array, including elements already
                // copied, and leaves *copy null.
                SafeArrayDestroy(out);
                return hr;
            }
        }
    } else {
        std::memcpy(out->pvData, array->pvData, array->rgsabound[0].cElements * array->cbElements);
    }
    *copy = out;
    return S_OK;
}

// ---- Variants ------------------------------------------------------------------

void VariantInit(VARIANT* v) {
    if (!v) return;
    v->vt = VT_EMPTY;
    v->byref = nullptr;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    // A VT_BYREF variant owns nothing, so only its tag is reset.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) {
                const HRESULT hr = SafeArrayDestroy(v->parray);
                // A locked array makes the clear fail, with the variant left as it was.
                if (FAILED(hr)) return hr;
            }
        } else {
            switch (v->vt) {
                case VT_BSTR: SysFreeString(v->bstrVal); break;
                case VT_UNKNOWN:
                    if (v->punkVal) v->punkVal->Release();
                    break;
                case VT_DISPATCH:
                    if (v->pdispVal) v->pdispVal->Release();
                    break;
                default: break;
            }
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
    if (!dest || !source) return E_INVALIDARG;
    // Without this check, clearing dest would free the very value about to be copied.
    if (dest == source) return S_OK;
    const HRESULT cleared = VariantClear(dest);
    if (FAILED(cleared)) return cleared;
    // Starts as a bit copy, which is correct for scalars and VT_BYREF pointers; owned parts are
    // then replaced with fresh copies or extra references.
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt & VT_ARRAY) {
            if (source->parray) {
                const HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
                // dest has already been cleared, so a failure here leaves it VT_EMPTY.
                if (FAILED(hr)) return hr;
            }
        } else if (source->vt == VT_BSTR) {
            if (source->bstrVal) {
                copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
                if (!copy.bstrVal) return E_OUTOFMEMORY;
            }
        } else if (source->vt == VT_UNKNOWN && source->punkVal) {
            source->punkVal->AddRef();
        } else if (source->vt == VT_DISPATCH && source->pdispVal) {
            source->pdispVal->AddRef();
        }
    }
    *dest = copy;
    return S_OK;
}

// ---- Helpers ---------------------------------------------------------------------

SafeArrayData::SafeArrayData(SAFEARRAY* array) : array_(array) {
    // On failure data_ stays null, so ok() reports false and the destructor does not unlock.
    if (array_ && FAILED(SafeArrayAccessData(array_, &data_))) data_ = nullptr;
}

SafeArrayData::~SafeArrayData() {
    if (data_) SafeArrayUnaccessData(array_);
}

HRESULT MakeInt32ArrayVariant(const std::vector<LONG>& values, VARIANT* out) {
    if (!out) return E_POINTER;
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
    if (!array) return E_OUTOFMEMORY;
    // An empty vector skips the copy; the array keeps its one-element allocation with a count of
    // 0.
    if (!values.empty()) std::memcpy(array->pvData, values.data(), values.size() * sizeof(LONG));
    // out is cleared only after the array exists, so an allocation failure leaves it unchanged;
    // out must already hold a valid variant.
    VariantClear(out);
    out->vt = VT_ARRAY | VT_I4;
    out->parray = array;
    return S_OK;
}

HRESULT ReadInt32ArrayVariant(const VARIANT& v, std::vector<LONG>& values) {
    const VARIANT* source = &v;
    // One level of VT_BYREF|VT_VARIANT is followed, which is the form the NewPackets event uses
    // for its packet data.
    if (source->vt == (VT_BYREF | VT_VARIANT)) {
        if (!source->pvarVal) return E_POINTER;
        source = source->pvarVal;
    }
    if (source->vt != (VT_ARRAY | VT_I4) || !source->parray) return DISP_E_TYPEMISMATCH;
    SAFEARRAY* array = source->parray;
    // The lock held while copying makes SafeArrayDestroy and SafeArrayPutElement refuse until the
    // read is done.
    SafeArrayData data(array);
    if (!data.ok()) return E_FAIL;
    const auto* first = static_cast<const LONG*>(data.data());
    // Reads cElements from the first dimension; the lower bound does not affect what is copied.
    values.assign(first, first + array->rgsabound[0].cElements);
    return S_OK;
}

}  // namespace win
