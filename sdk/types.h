// Basic types of the host interface: integers, atoms, fixed-point numbers,
// rectangles, matrices and the opaque handles that cross the host/plug-in
// boundary. Shared by the host and every plug-in; holds no behaviour beyond
// small inline conversions.
#pragma once

#include <cstddef>
#include <cstdint>

using ASInt8 = std::int8_t;
using ASUns8 = std::uint8_t;
using ASInt16 = std::int16_t;
using ASUns16 = std::uint16_t;
using ASInt32 = std::int32_t;
using ASUns32 = std::uint32_t;
using ASInt64 = std::int64_t;
using ASSize_t = std::size_t;
using ASBool = bool;
using ASErrorCode = ASInt32;

// Atoms are 16-bit identifiers interned once per process by the host.
using ASAtom = ASUns16;
inline constexpr ASAtom ASAtomNull = 0xFFFF;

// 16.16 signed fixed point.
using ASFixed = ASInt32;
inline constexpr ASFixed fixedZero = 0;
inline constexpr ASFixed fixedOne = 0x00010000;
inline constexpr ASFixed fixedPositiveInfinity = 0x7FFFFFFF;
inline constexpr ASFixed fixedNegativeInfinity = static_cast<ASFixed>(0x80000000u);

// Converts with rounding to nearest and saturation at the fixed-point range.
constexpr ASFixed FloatToFixed(double v) {
    const double scaled = v * 65536.0;
    if (scaled >= 2147483647.0) return fixedPositiveInfinity;
    if (scaled <= -2147483648.0) return fixedNegativeInfinity;
    return static_cast<ASFixed>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}
constexpr double FixedToFloat(ASFixed f) { return static_cast<double>(f) / 65536.0; }
constexpr ASFixed Int32ToFixed(ASInt32 i) { return static_cast<ASFixed>(static_cast<ASUns32>(i) << 16); }

struct ASFixedPoint {
    ASFixed h = 0;
    ASFixed v = 0;
};

// Rectangles are stored left, top, right, bottom. In page space the top is the
// larger y; the host normalises where an operation says so.
struct ASFixedRect {
    ASFixed left = 0;
    ASFixed top = 0;
    ASFixed right = 0;
    ASFixed bottom = 0;
};

struct ASFixedMatrix {
    ASFixed a = fixedOne;
    ASFixed b = 0;
    ASFixed c = 0;
    ASFixed d = fixedOne;
    ASFixed h = 0;
    ASFixed v = 0;
};

// Device space of a page view: integer pixels, y grows downwards.
using AVDevCoord = ASInt32;
struct AVDevRect {
    AVDevCoord left = 0;
    AVDevCoord top = 0;
    AVDevCoord right = 0;
    AVDevCoord bottom = 0;
};

#define SDK_OPAQUE_HANDLE(Name) \
    struct Name##Rec_;          \
    using Name = Name##Rec_*

// Host application objects.
SDK_OPAQUE_HANDLE(ExtensionID);
SDK_OPAQUE_HANDLE(ASCallback);
SDK_OPAQUE_HANDLE(AVDoc);
SDK_OPAQUE_HANDLE(AVPageView);
SDK_OPAQUE_HANDLE(AVWindow);
SDK_OPAQUE_HANDLE(AVMenubar);
SDK_OPAQUE_HANDLE(AVMenu);
SDK_OPAQUE_HANDLE(AVMenuItem);
SDK_OPAQUE_HANDLE(AVToolBar);
SDK_OPAQUE_HANDLE(AVToolButton);
SDK_OPAQUE_HANDLE(AVIcon);
SDK_OPAQUE_HANDLE(AVCursor);
// Text, cabinets, files.
SDK_OPAQUE_HANDLE(ASText);
SDK_OPAQUE_HANDLE(ASCab);
SDK_OPAQUE_HANDLE(ASFileSys);
SDK_OPAQUE_HANDLE(ASPathName);
SDK_OPAQUE_HANDLE(ASFile);
SDK_OPAQUE_HANDLE(ASStm);
// Documents and their contents.
SDK_OPAQUE_HANDLE(PDDoc);
SDK_OPAQUE_HANDLE(PDPage);
SDK_OPAQUE_HANDLE(PDAnnot);
SDK_OPAQUE_HANDLE(CosDoc);
SDK_OPAQUE_HANDLE(CosObj);
SDK_OPAQUE_HANDLE(PDEContent);
SDK_OPAQUE_HANDLE(PDEElement);
SDK_OPAQUE_HANDLE(PDEFont);
SDK_OPAQUE_HANDLE(PDEColorSpace);
SDK_OPAQUE_HANDLE(PDEExtGState);
SDK_OPAQUE_HANDLE(PDWordFinder);
SDK_OPAQUE_HANDLE(PDWord);

using ASScript = ASInt32;
using ASHostEncoding = ASInt32;
using ASFileMode = ASUns16;

// A generic function pointer, the form in which procedures are handed to
// ASCallbackCreate; the host casts back to the procedure's real type.
using ASGenericProc = void (*)();
template <typename Fn>
inline ASGenericProc ToGenericProc(Fn* fn) {
    return reinterpret_cast<ASGenericProc>(fn);
}

// File open modes for ASFileSysOpenFile.
inline constexpr ASFileMode ASFILE_READ = 1;
inline constexpr ASFileMode ASFILE_WRITE = 2;
inline constexpr ASFileMode ASFILE_CREATE = 4;

// Value types held by a cabinet (ASCabGetType); kASValueUnknown for a missing key.
enum ASCabValueType : ASInt32 {
    kASValueUnknown = 0,
    kASValueBool = 1,
    kASValueInteger = 2,
    kASValueDouble = 3,
    kASValueText = 4,
    kASValueCabinet = 5,
};
