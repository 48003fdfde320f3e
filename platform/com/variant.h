// Automation values: strings (BSTR), variants and safe arrays. Safe arrays
// are one-dimensional, of 32-bit integers or of variants, which is all the
// ink objects exchange.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/com/com.h"

namespace win {

// ---- Strings -----------------------------------------------------------------

using BSTR = OLECHAR*;
// A length-prefixed, zero-terminated UTF-16 string; null stands for "".
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// ---- Safe arrays ---------------------------------------------------------------

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAYBOUND {
    ULONG cElements = 0;
    LONG lLbound = 0;
};

struct SAFEARRAY {
    WORD cDims = 1;
    WORD fFeatures = 0;
    ULONG cbElements = 0;
    ULONG cLocks = 0;
    void* pvData = nullptr;
    SAFEARRAYBOUND rgsabound[1];
    VARTYPE vt = VT_EMPTY;  // element type, kept for SafeArrayGetVartype
};

// A one-dimensional array of count elements of type vt (VT_I4 or VT_VARIANT),
// indexed from lowerBound, zero-filled. Null for another type.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count);
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
// Fails with DISP_E_ARRAYISLOCKED while the array is locked.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
UINT SafeArrayGetDim(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
// Copies one element out (a variant is copied with VariantCopy) or in.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* index, void* value);
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* index, void* value);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
// Locks the array and exposes its elements.
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

// ---- Variants ------------------------------------------------------------------

struct VARIANT {
    VARTYPE vt = VT_EMPTY;
    WORD wReserved1 = 0;
    WORD wReserved2 = 0;
    WORD wReserved3 = 0;
    union {
        LONG lVal;
        std::int16_t iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        HRESULT scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        LONG* plVal;
        VARIANT_BOOL* pboolVal;
        VARIANT* pvarVal;
        void* byref;
    };
    VARIANT() : lVal(0) { byref = nullptr; }
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* v);
// Releases what the variant owns (interfaces, strings, arrays; not what a
// VT_BYREF variant points to) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// Deep copy: interfaces are AddRef'd, strings and arrays copied.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);

// ---- Helpers for our own code --------------------------------------------------

// Owns a variant; clears it when destroyed.
class Variant {
public:
    Variant() = default;
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&v_); }
    VARIANT* operator&() { return &v_; }
    VARIANT& get() { return v_; }
    const VARIANT& get() const { return v_; }

private:
    VARIANT v_;
};

// Locks a safe array for reading its data while in scope.
class SafeArrayData {
public:
    explicit SafeArrayData(SAFEARRAY* array);
    SafeArrayData(const SafeArrayData&) = delete;
    SafeArrayData& operator=(const SafeArrayData&) = delete;
    ~SafeArrayData();
    bool ok() const { return data_ != nullptr; }
    void* data() const { return data_; }

private:
    SAFEARRAY* array_;
    void* data_ = nullptr;
};

// A VT_ARRAY|VT_I4 variant holding values, indexed from 0.
HRESULT MakeInt32ArrayVariant(const std::vector<LONG>& values, VARIANT* out);
// Reads a VT_ARRAY|VT_I4 variant (or one reached by VT_BYREF|VT_VARIANT).
HRESULT ReadInt32ArrayVariant(const VARIANT& v, std::vector<LONG>& values);

}  // namespace win
