// The order of the batches of a pen stroke, which come over several connections.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace web {


// The batches of a pen stroke come over several connections (the pen-up
// does not wait for the reply to the move before it), so they may arrive out
// of order: each waits here, on its HTTP thread, until the batches before it
// were taken. A batch whose forerunners never come goes on after a while
// (the host then takes it as a piece of its own).
class PenOrder {
public:
    // Waits until batches 0..n-1 of stroke are taken.
    void WaitTurn(const std::string& stroke, int n) {
        std::unique_lock lock(mutex_);
        turn_.wait_for(lock, std::chrono::seconds(2), [&] {
            auto it = taken_.find(stroke);
            return n == 0 || (it != taken_.end() && it->second >= n);
        });
    }
    // Batch n of stroke was taken (a batch refused is sent again).
    void Taken(const std::string& stroke, int n) {
        std::lock_guard lock(mutex_);
        if (taken_.count(stroke) == 0) {
            if (arrivals_.size() >= kStrokesKept) {
                taken_.erase(arrivals_.front());
                arrivals_.pop_front();
            }
            arrivals_.push_back(stroke);
        }
        int& count = taken_[stroke];
        count = std::max(count, n + 1);
        turn_.notify_all();
    }

private:
    static constexpr size_t kStrokesKept = 64;
    std::mutex mutex_;
    std::condition_variable turn_;
    std::map<std::string, int> taken_;   // by stroke: how many of its first batches were taken
    std::deque<std::string> arrivals_;   // the strokes of taken_, oldest first
};

}  // namespace web
