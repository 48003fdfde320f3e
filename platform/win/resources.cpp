/*
 * Loads bitmaps, icons and cursors from a resource table that a loaded module exports under a
 * known symbol. Handles are the addresses of records held in deques, which keep element addresses
 * stable on emplace_back. Records are never removed: DeleteObject only marks a bitmap dead, and
 * cursors are shared per module and id through a map. SetCursor tracks the current cursor and a
 * history that TakeCursorHistory drains. One mutex guards all of this state.
 */
#include "platform/win/resources.h"

#include <dlfcn.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace win {

struct BitmapRec {
    // Cleared by DeleteObject. A dead record keeps its address, so later calls with its handle
    // fail instead of reaching another bitmap.
    bool alive = true;
    UINT id = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

struct CursorRec {
    UINT id = 0;
    bool system = false;
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint8_t> cells;
};

namespace {

struct ResourceState {
    std::mutex mutex;
    // Records are kept for the life of the process so that a stale handle is
    // recognised as dead instead of naming another object.
    std::deque<BitmapRec> bitmaps;
    std::deque<CursorRec> cursors;
    // Keyed by module and id, with a null module for system cursors, so loading the same cursor
    // twice returns the same handle.
    std::map<std::pair<HMODULE, UINT>, HCURSOR> sharedCursors;
    HCURSOR current = nullptr;
    // Each cursor that SetCursor accepted, oldest first, until TakeCursorHistory empties the list.
    std::vector<HCURSOR> history;
};

ResourceState& State() {
    static auto* state = new ResourceState;  // never destroyed: plug-in code may call in during exit
    return *state;
}

bool WellFormed(const ResourceEntry& e) {
    if (e.data == nullptr && e.size != 0) return false;
    switch (e.type) {
        case RT_BITMAP:
        case RT_ICON:
        case RT_CURSOR: {
            // Bitmaps and icons need four bytes a pixel and cursors one byte a cell. A 16 x 16
            // icon needs exactly 1024 bytes and a 16 x 16 cursor 256; each side must be 1 to 4096.
            if (e.width <= 0 || e.height <= 0 || e.width > 4096 || e.height > 4096) return false;
            const size_t cells = static_cast<size_t>(e.width) * static_cast<size_t>(e.height);
            return e.size == (e.type == RT_CURSOR ? cells : cells * 4);
        }
        default: return true;
    }
}

// A handle that was deleted and one that was never a bitmap both give null.
BitmapRec* LiveBitmap(HANDLE h) {
    for (BitmapRec& b : State().bitmaps)
        if (&b == h) return b.alive ? &b : nullptr;
    return nullptr;
}

CursorRec* KnownCursor(HCURSOR h) {
    for (CursorRec& c : State().cursors)
        if (&c == h) return &c;
    return nullptr;
}

HBITMAP NewBitmap(const ResourceEntry& e, int width, int height) {
    std::lock_guard lock(State().mutex);
    BitmapRec& b = State().bitmaps.emplace_back();
    b.id = e.id;
    // Other sizes are the front end's to scale: the record keeps the pixels.
    (void)width;
    (void)height;
    b.width = e.width;
    b.height = e.height;
    // The pixels are copied, so the record does not point into the module's table.
    b.pixels.assign(e.data, e.data + e.size);
    return &b;
}

// A stand-in for a system cursor: no cells, the usual 32 x 32 size.
HCURSOR SystemCursor(UINT id) {
    ResourceState& s = State();
    std::lock_guard lock(s.mutex);
    auto key = std::make_pair(HMODULE{nullptr}, id);
    if (auto it = s.sharedCursors.find(key); it != s.sharedCursors.end()) return it->second;
    CursorRec& c = s.cursors.emplace_back();
    c.id = id;
    c.system = true;
    c.width = c.height = 32;
    s.sharedCursors[key] = &c;
    return &c;
}

}  // namespace

const ResourceEntry* FindResource(HMODULE module, std::uint32_t id, std::uint32_t type) {
    if (module == nullptr) {
        SetLastError(ERROR_RESOURCE_NOT_FOUND);
        return nullptr;
    }
    // The previous dlerror state is cleared before the lookup. A table with another version or no
    // entries, or a malformed entry, counts as the resource not being found.
    dlerror();
    const auto* table = static_cast<const ResourceTable*>(dlsym(module, kResourceTableSymbol));
    if (table != nullptr && table->version == kResourceTableVersion && table->entries != nullptr) {
        for (std::uint32_t i = 0; i < table->count; ++i) {
            const ResourceEntry& e = table->entries[i];
            if (e.id == id && e.type == type && WellFormed(e)) return &e;
        }
    }
    SetLastError(ERROR_RESOURCE_NOT_FOUND);
    return nullptr;
}

HBITMAP LoadBitmap(HINSTANCE instance, UINT id) {
    const ResourceEntry* e = FindResource(instance, id, RT_BITMAP);
    return e != nullptr ? NewBitmap(*e, 0, 0) : nullptr;
}

HANDLE LoadImage(HINSTANCE instance, UINT id, UINT type, int width, int height, UINT) {
    switch (type) {
        case IMAGE_BITMAP:
        case IMAGE_ICON: {
            const ResourceEntry* e = FindResource(instance, id, type == IMAGE_BITMAP ? RT_BITMAP : RT_ICON);
            return e != nullptr ? NewBitmap(*e, width, height) : nullptr;
        }
        // Cursors go through LoadCursor, so width and height are not used for them either.
        case IMAGE_CURSOR: return LoadCursor(instance, id);
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

BOOL DeleteObject(HANDLE object) {
    std::lock_guard lock(State().mutex);
    BitmapRec* b = LiveBitmap(object);
    if (b == nullptr) return FALSE;
    // The pixel memory is released at once, but the record stays, so a second DeleteObject returns
    // FALSE.
    b->alive = false;
    b->pixels.clear();
    b->pixels.shrink_to_fit();
    return TRUE;
}

BOOL GetBitmapInfo(HANDLE bitmap, BitmapInfo* info) {
    std::lock_guard lock(State().mutex);
    BitmapRec* b = LiveBitmap(bitmap);
    if (b == nullptr || info == nullptr) return FALSE;
    *info = BitmapInfo{b->id, b->width, b->height, &b->pixels};
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE instance, UINT id) {
    if (instance == nullptr) {
        // A null instance stands for the system, where only the four predefined cursors exist.
        if (id != IDC_ARROW && id != IDC_IBEAM && id != IDC_WAIT && id != IDC_CROSS) {
            SetLastError(ERROR_RESOURCE_NOT_FOUND);
            return nullptr;
        }
        return SystemCursor(id);
    }
    {
        std::lock_guard lock(State().mutex);
        if (auto it = State().sharedCursors.find({instance, id}); it != State().sharedCursors.end()) return it->second;
    }
    const ResourceEntry* e = FindResource(instance, id, RT_CURSOR);
    if (e == nullptr) return nullptr;
    ResourceState& s = State();
    std::lock_guard lock(s.mutex);
    CursorRec& c = s.cursors.emplace_back();
    c.id = id;
    c.width = e->width;
    c.height = e->height;
    c.hotX = e->hotX;
    c.hotY = e->hotY;
    c.cells.assign(e->data, e->data + e->size);
    s.sharedCursors[{instance, id}] = &c;
    return &c;
}

HCURSOR SetCursor(HCURSOR cursor) {
    ResourceState& s = State();
    std::lock_guard lock(s.mutex);
    // A null cursor is accepted and recorded. An unknown handle changes nothing, and the current
    // cursor is returned.
    if (cursor != nullptr && KnownCursor(cursor) == nullptr) return s.current;   // not a cursor: ignored
    HCURSOR previous = s.current;
    s.current = cursor;
    s.history.push_back(cursor);
    // When the history passes 4096 entries the oldest 2048 are dropped, so a history that is never
    // drained holds at most 4096.
    if (s.history.size() > 4096) s.history.erase(s.history.begin(), s.history.begin() + 2048);
    return previous;
}

HCURSOR GetCursor() {
    std::lock_guard lock(State().mutex);
    return State().current;
}

BOOL DestroyCursor(HCURSOR cursor) {
    std::lock_guard lock(State().mutex);
    // Cursor records are shared and kept, so destroying one only reports whether the handle is a
    // cursor.
    return KnownCursor(cursor) != nullptr ? TRUE : FALSE;
}

BOOL GetCursorInfo(HCURSOR cursor, CursorInfo* info) {
    std::lock_guard lock(State().mutex);
    CursorRec* c = KnownCursor(cursor);
    if (c == nullptr || info == nullptr) return FALSE;
    *info = CursorInfo{c->id, c->system, c->width, c->height, c->hotX, c->hotY, &c->cells};
    return TRUE;
}

std::vector<HCURSOR> TakeCursorHistory() {
    std::lock_guard lock(State().mutex);
    std::vector<HCURSOR> out;
    out.swap(State().history);
    return out;
}

void ForgetModuleResources(HMODULE module) {
    if (module == nullptr) return;
    ResourceState& s = State();
    std::lock_guard lock(s.mutex);
    // Only the sharing entries are removed. Handles already given out stay valid, and the next
    // LoadCursor for this module makes a new record.
    for (auto it = s.sharedCursors.begin(); it != s.sharedCursors.end();) {
        if (it->first.first == module) it = s.sharedCursors.erase(it);
        else ++it;
    }
}

}  // namespace win
