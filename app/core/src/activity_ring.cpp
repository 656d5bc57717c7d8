/*
 * Keeps a bounded history in a deque behind one mutex; readers receive copies, so they can go on
 * using them unlocked while another thread appends.
 */
#include "app_core/activity_ring.h"

namespace velmora {

void ActivityRing::append(ActivitySnapshot snapshot) {
    std::lock_guard<std::mutex> guard(lock_);
    snapshots_.push_back(std::move(snapshot));
    while (snapshots_.size() > capacity_) snapshots_.pop_front();
}

std::vector<ActivitySnapshot> ActivityRing::all() const {
    std::lock_guard<std::mutex> guard(lock_);
    return {snapshots_.begin(), snapshots_.end()};
}

std::vector<ActivitySnapshot> ActivityRing::last(std::size_t count) const {
    std::lock_guard<std::mutex> guard(lock_);
    // Clamping keeps the iterator subtraction inside the deque: asking for 10 of 3 snapshots gives
    // n = 3.
    const std::size_t n = std::min(count, snapshots_.size());
    return {snapshots_.end() - static_cast<std::ptrdiff_t>(n), snapshots_.end()};
}

std::size_t ActivityRing::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return snapshots_.size();
}

}  // namespace velmora
