/*
 * Checks the mutex functions in win against Win32 behaviour: the owning thread may take the mutex
 * repeatedly and must release it as often, other threads wait or time out, a mutex can be owned at
 * creation, it is abandoned when its owner thread ends, and named mutexes and closed handles are
 * refused. Mutex holds one unnamed, initially unowned handle and closes it on scope exit.
 * WaitFromOtherThread runs one wait on a fresh thread and joins it, so the caller gets the result
 * before going on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/win/sync.h"

using namespace win;

namespace {

struct Mutex {
    HANDLE h = CreateMutex(nullptr, FALSE, nullptr);
    ~Mutex() { CloseHandle(h); }
};

DWORD WaitFromOtherThread(HANDLE h, DWORD ms, bool release) {
    DWORD result = WAIT_FAILED;
    std::thread([&] {
        result = WaitForSingleObject(h, ms);
        // When release is set, the helper gives back what it took, because a thread that ends
        // still owning the mutex leaves it abandoned for the next waiter.
        if (release && (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED)) ReleaseMutex(h);
    }).join();
    return result;
}

}  // namespace

TEST(Mutex, SameThreadTakesItAgainAndMustReleaseAsOften) {
    Mutex m;
    ASSERT_NE(m.h, nullptr);
    EXPECT_EQ(WaitForSingleObject(m.h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m.h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m.h));
    // The two waits made the count 2 and one release brings it to 1, so another thread still times
    // out after 20 ms.
    EXPECT_EQ(WaitFromOtherThread(m.h, 20, false), WAIT_TIMEOUT);   // still held once
    EXPECT_TRUE(ReleaseMutex(m.h));
    EXPECT_EQ(WaitFromOtherThread(m.h, 1000, true), WAIT_OBJECT_0);
    // The other thread took and released the mutex, so this thread no longer owns it.
    EXPECT_FALSE(ReleaseMutex(m.h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
}

TEST(Mutex, OtherThreadWaitsUntilReleased) {
    Mutex m;
    ASSERT_EQ(WaitForSingleObject(m.h, INFINITE), WAIT_OBJECT_0);
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        if (WaitForSingleObject(m.h, 10000) == WAIT_OBJECT_0) {
            got = true;
            ReleaseMutex(m.h);
        }
    });
    // The main thread still owns the mutex, so the waiter cannot have set got yet, however it is
    // scheduled.
    EXPECT_FALSE(got.load());
    EXPECT_TRUE(ReleaseMutex(m.h));
    waiter.join();
    EXPECT_TRUE(got.load());
}

TEST(Mutex, OwnedAtCreation) {
    HANDLE h = CreateMutex(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitFromOtherThread(h, 10, false), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_EQ(WaitFromOtherThread(h, 1000, true), WAIT_OBJECT_0);
    CloseHandle(h);
}

TEST(Mutex, AbandonedWhenTheOwnerThreadEnds) {
    Mutex m;
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(m.h, 0), WAIT_OBJECT_0); }).join();
    EXPECT_EQ(WaitForSingleObject(m.h, 1000), WAIT_ABANDONED);
    // WAIT_ABANDONED still grants ownership to the waiter.
    EXPECT_TRUE(ReleaseMutex(m.h));   // the waiter owns it now
    EXPECT_EQ(WaitForSingleObject(m.h, 0), WAIT_OBJECT_0);
    ReleaseMutex(m.h);
}

TEST(Mutex, BadHandlesAndNamedMutexesAreRefused) {
    EXPECT_EQ(CreateMutex(nullptr, FALSE, "Global\\name"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    Mutex m;
    HANDLE h = m.h;
    EXPECT_TRUE(CloseHandle(h));
    // Cleared so the destructor does not close the already closed handle a second time.
    m.h = nullptr;
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_FALSE(CloseHandle(h));
}
