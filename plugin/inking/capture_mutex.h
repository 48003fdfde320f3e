// The capture mutex: one process-wide unnamed mutex guarding what the ink
// collector's event thread hands to the UI thread (stroke points, eraser
// trails and their flags) and the ink pool. Every wait on it is bounded.
#pragma once

#include "platform/win/sync.h"

namespace scribova {

inline constexpr win::DWORD kCaptureWaitMilliseconds = 10000;

// Null until start-up has created it.
win::HANDLE CaptureMutex();
// Creates the mutex (not owned) unless it exists already.
void CreateCaptureMutexOnce();
// Closes it; used when the library unloads.
void CloseCaptureMutex();

// Holds the capture mutex for its lifetime when the bounded wait succeeded.
// A mutex abandoned by a thread that ended is taken over like a free one.
class CaptureLock {
public:
    CaptureLock();
    ~CaptureLock();
    CaptureLock(const CaptureLock&) = delete;
    CaptureLock& operator=(const CaptureLock&) = delete;
    // False after a time-out (or without a mutex): skip the guarded step.
    bool acquired() const { return acquired_; }

private:
    bool acquired_ = false;
};

}  // namespace scribova
