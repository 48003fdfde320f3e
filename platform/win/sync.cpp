/*
 * Windows-style mutex handles built on std::mutex and condition variables. Each handle is a
 * made-up number that maps, in a process-wide table, to a shared MutexObject holding its owner
 * thread, recursion depth and abandoned flag. A wait or release looks the object up and then works
 * under that object's own mutex. Each thread keeps a thread_local list of the objects it owns.
 * When the thread ends, that list's destructor frees those objects and marks them abandoned.
 */
#include "platform/win/sync.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace win {
namespace {

thread_local DWORD tLastError = 0;

struct MutexObject;

// Remembers the mutexes the thread owns, so that they are abandoned (handed
// on with WAIT_ABANDONED) when the thread ends without releasing them.
struct OwnedByThread {
    std::vector<std::shared_ptr<MutexObject>> owned;
    ~OwnedByThread();
};
thread_local OwnedByThread tOwned;

struct MutexObject {
    std::mutex mutex;
    std::condition_variable released;
    bool owned = false;
    std::thread::id owner;
    int depth = 0;
    bool abandoned = false;
};

struct Handles {
    std::mutex mutex;
    std::map<HANDLE, std::shared_ptr<MutexObject>> objects;
    // Handle values start at 0x1000 and step by 4 (0x1000, 0x1004, ...), so a handle is never null
    // and each new one differs from the earlier ones.
    std::uintptr_t next = 0x1000;
};

Handles& TheHandles() {
    static Handles* handles = new Handles;   // outlives thread-exit clean-up
    return *handles;
}

// This returns a shared_ptr copy, so a mutex closed by CloseHandle stays alive for callers that
// already hold it.
std::shared_ptr<MutexObject> Find(HANDLE handle) {
    Handles& h = TheHandles();
    std::lock_guard lock(h.mutex);
    auto it = h.objects.find(handle);
    return it == h.objects.end() ? nullptr : it->second;
}

// At thread exit, a mutex this thread still holds is freed whatever its depth and flagged, so the
// next thread to take it gets WAIT_ABANDONED.
OwnedByThread::~OwnedByThread() {
    for (auto& m : owned) {
        std::lock_guard lock(m->mutex);
        if (m->owned && m->owner == std::this_thread::get_id()) {
            m->owned = false;
            m->depth = 0;
            m->abandoned = true;
            m->released.notify_one();
        }
    }
}

// This is called only on the final release, and recursive waits do not push the object again, so
// the list holds each owned mutex once.
void Forget(const std::shared_ptr<MutexObject>& m) {
    auto& list = tOwned.owned;
    list.erase(std::remove(list.begin(), list.end(), m), list.end());
}

}  // namespace

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD code) { tLastError = code; }

HANDLE CreateMutex(void* attributes, BOOL initialOwner, const char* name) {
    if (attributes != nullptr || name != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<MutexObject>();
    if (initialOwner) {
        object->owned = true;
        object->owner = std::this_thread::get_id();
        object->depth = 1;
        tOwned.owned.push_back(object);
    }
    Handles& h = TheHandles();
    std::lock_guard lock(h.mutex);
    HANDLE handle = reinterpret_cast<HANDLE>(h.next);
    h.next += 4;
    h.objects.emplace(handle, std::move(object));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    std::shared_ptr<MutexObject> m = Find(handle);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(m->mutex);
    // Re-entry by the owner never blocks; the depth counts the waits to be matched by releases.
    // For example, two waits need two releases before another thread can take it.
    if (m->owned && m->owner == me) {
        ++m->depth;
        return WAIT_OBJECT_0;
    }
    auto free = [&] { return !m->owned; };
    if (milliseconds == INFINITE) {
        m->released.wait(lock, free);
    } else if (!m->released.wait_for(lock, std::chrono::milliseconds(milliseconds), free)) {
        return WAIT_TIMEOUT;
    }
    m->owned = true;
    m->owner = me;
    m->depth = 1;
    // The flag is read once and cleared, so only the first thread to take the mutex after its
    // owner ended sees WAIT_ABANDONED.
    const bool abandoned = m->abandoned;
    m->abandoned = false;
    lock.unlock();
    tOwned.owned.push_back(m);
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE handle) {
    std::shared_ptr<MutexObject> m = Find(handle);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::unique_lock lock(m->mutex);
    if (!m->owned || m->owner != std::this_thread::get_id()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Only the release that brings the depth to zero frees the mutex and wakes one waiter.
    if (--m->depth > 0) return TRUE;
    m->owned = false;
    lock.unlock();
    m->released.notify_one();
    Forget(m);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    Handles& h = TheHandles();
    std::lock_guard lock(h.mutex);
    if (h.objects.erase(handle) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

}  // namespace win
