// Module resources: bitmaps, cursors and other data that a loadable module
// (the plug-in) carries, found by number.
//
// Format. A module exports one symbol, named by kResourceTableSymbol
// ("ScribovaModuleResources"), of type `const win::ResourceTable`:
//
//   extern "C" SCRIBOVA_RESOURCE_EXPORT const win::ResourceTable ScribovaModuleResources =
//       {win::kResourceTableVersion, std::size(entries), entries};
//
// Each ResourceEntry holds a type, a number, a size, a hot spot (cursors) and
// its data:
//
//   RT_BITMAP   width x height pixels, 4 bytes each in the order R, G, B, A,
//               rows top to bottom; size == width * height * 4.
//   RT_CURSOR   width x height cells, 1 byte each, rows top to bottom:
//               0 transparent, 1 black, 2 white, 3 invert the screen;
//               size == width * height. hotX/hotY is the hot spot.
//   RT_ICON     as RT_BITMAP.
//   RT_DIALOG, RT_RCDATA, RT_HTML
//               any bytes; their meaning belongs to the reader (the dialog
//               framework reads RT_DIALOG).
//
// The table and the data stay in the module's memory; loading a bitmap or a
// cursor copies what it needs, so handles outlive the module. A module that
// exports no table, or no entry of the number asked, gives null and
// ERROR_RESOURCE_NOT_FOUND. An entry whose size does not match its form is
// treated as missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/win_types.h"

// Makes the table visible from a module built with hidden symbols.
#define SCRIBOVA_RESOURCE_EXPORT __attribute__((visibility("default")))

namespace win {

enum : std::uint32_t {
    RT_CURSOR = 1,
    RT_BITMAP = 2,
    RT_ICON = 3,
    RT_DIALOG = 5,
    RT_RCDATA = 10,
    RT_HTML = 23,
};

struct ResourceEntry {
    std::uint32_t type;
    std::uint32_t id;
    std::int32_t width;
    std::int32_t height;
    std::int32_t hotX;
    std::int32_t hotY;
    const std::uint8_t* data;
    std::size_t size;
};

inline constexpr std::uint32_t kResourceTableVersion = 1;
inline constexpr const char* kResourceTableSymbol = "ScribovaModuleResources";

struct ResourceTable {
    std::uint32_t version;   // kResourceTableVersion
    std::uint32_t count;
    const ResourceEntry* entries;
};

// Finds a resource of a module (its dlopen handle); null when it has none.
const ResourceEntry* FindResource(HMODULE module, std::uint32_t id, std::uint32_t type);

// ---- Bitmaps --------------------------------------------------------------

// Loads bitmap id of the module: a new handle each time, freed by DeleteObject.
HBITMAP LoadBitmap(HINSTANCE instance, UINT id);

enum : UINT { IMAGE_BITMAP = 0, IMAGE_ICON = 1, IMAGE_CURSOR = 2 };
enum : UINT { LR_DEFAULTCOLOR = 0x0000, LR_LOADTRANSPARENT = 0x0020, LR_DEFAULTSIZE = 0x0040, LR_SHARED = 0x8000 };
// Loads a bitmap, icon or cursor resource. The handle keeps the resource's
// own size and pixels whatever width/height ask; the front end scales. Cursors
// are shared (as LoadCursor); bitmaps and icons are new handles.
HANDLE LoadImage(HINSTANCE instance, UINT id, UINT type, int width, int height, UINT flags);
// Frees a bitmap; FALSE for a handle that is not a live bitmap.
BOOL DeleteObject(HANDLE object);

struct BitmapInfo {
    UINT resourceId;        // the number it was loaded by
    int width;
    int height;
    const std::vector<std::uint8_t>* pixels;   // RGBA rows, top to bottom
};
// FALSE when the handle is not a live bitmap (safe on any pointer value).
BOOL GetBitmapInfo(HANDLE bitmap, BitmapInfo* info);

// ---- Cursors --------------------------------------------------------------

// System cursors, loaded with a null instance.
enum : UINT { IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515 };
// Loads cursor id of the module, or a system cursor for a null instance. The
// handle is shared: loading the same cursor again gives the same handle.
HCURSOR LoadCursor(HINSTANCE instance, UINT id);
// Makes the cursor current (null: none) and returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Shared cursors stay loaded: DestroyCursor answers TRUE and keeps them.
BOOL DestroyCursor(HCURSOR cursor);

struct CursorInfo {
    UINT resourceId;        // the number it was loaded by
    bool system;            // a system cursor (null instance)
    int width;
    int height;
    int hotX;
    int hotY;
    const std::vector<std::uint8_t>* cells;   // cursor cells (empty for system cursors)
};
BOOL GetCursorInfo(HCURSOR cursor, CursorInfo* info);
// Every cursor made current since the last call, oldest first (front ends and
// tests read what a tool showed). Null entries are cursors switched off.
std::vector<HCURSOR> TakeCursorHistory();

// Drops the shared cursors of a module that is being unloaded, so that a
// later module at the same address does not get them.
void ForgetModuleResources(HMODULE module);

}  // namespace win
