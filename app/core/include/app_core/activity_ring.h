#pragma once
// The last 400 snapshots, oldest first, shared between the UI thread and readers on other threads.

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "common/records.h"

namespace velmora {

class ActivityRing {
public:
    static constexpr std::size_t kCapacity = 400;

    explicit ActivityRing(std::size_t capacity = kCapacity) : capacity_(capacity) {}

    // Appends a snapshot, dropping the oldest when full.
    void append(ActivitySnapshot snapshot);
    // A copy of every snapshot, oldest first.
    std::vector<ActivitySnapshot> all() const;
    // A copy of the newest `count` snapshots (fewer if fewer exist), oldest first.
    std::vector<ActivitySnapshot> last(std::size_t count) const;
    std::size_t size() const;

private:
    std::size_t capacity_;
    mutable std::mutex lock_;
    std::deque<ActivitySnapshot> snapshots_;
};

}  // namespace velmora
