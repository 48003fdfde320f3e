/*
 * Keeps one process-wide unnamed mutex in a static slot that CreateCaptureMutexOnce fills and
 * CloseCaptureMutex clears; CaptureLock waits on it with a bounded time-out and releases it at
 * destruction only when the wait succeeded.
 */
#include "plugin/inking/capture_mutex.h"

namespace scribova {
namespace {

win::HANDLE& MutexSlot() {
    static win::HANDLE mutex = nullptr;
    return mutex;
}

}  // namespace

win::HANDLE CaptureMutex() { return MutexSlot(); }

void CreateCaptureMutexOnce() {
    if (MutexSlot() == nullptr) MutexSlot() = win::CreateMutex(nullptr, win::FALSE, nullptr);
}

void CloseCaptureMutex() {
    if (MutexSlot() != nullptr) win::CloseHandle(MutexSlot());
    // Clearing the slot lets CreateCaptureMutexOnce create a new mutex.
    MutexSlot() = nullptr;
}

CaptureLock::CaptureLock() {
    win::HANDLE mutex = CaptureMutex();
    if (mutex == nullptr) return;
    const win::DWORD result = win::WaitForSingleObject(mutex, kCaptureWaitMilliseconds);
    acquired_ = result == win::WAIT_OBJECT_0 || result == win::WAIT_ABANDONED;
}

CaptureLock::~CaptureLock() {
    if (acquired_) win::ReleaseMutex(CaptureMutex());
}

}  // namespace scribova
