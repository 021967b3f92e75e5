/*
 * Splits trigger overlaps into entered, stayed and exited by merging two key-sorted lists, this
 * step's and the last one's. A step calls begin(), add() for each overlap, then diff(), whose
 * sorted list becomes the next baseline.
 */
#include "platform/physics/TriggerTracker.h"

#include <algorithm>
#include <utility>

namespace talon {

TriggerTracker::Pair TriggerTracker::makePair(std::uint32_t trigger, std::uint32_t other,
                                              bool otherIsTrigger) {
    if (otherIsTrigger && other < trigger) std::swap(trigger, other);
    std::uint32_t lo = std::min(trigger, other), hi = std::max(trigger, other);
    // Trigger 7 with other 3 gives the key (3 << 32) | 7; first stays 7, or becomes 3 when both
    // are triggers.
    return Pair{(static_cast<std::uint64_t>(lo) << 32) | hi, trigger, other};
}

void TriggerTracker::diff(std::vector<Pair>& entered, std::vector<Pair>& stayed, std::vector<Pair>& exited) {
    entered.clear();
    stayed.clear();
    exited.clear();
    auto byKey = [](const Pair& a, const Pair& b) { return a.key < b.key; };
    std::sort(current_.begin(), current_.end(), byKey);
    // Removes repeated reports of a pair, which sorting has made adjacent.
    current_.erase(std::unique(current_.begin(), current_.end(),
                               [](const Pair& a, const Pair& b) { return a.key == b.key; }),
                   current_.end());
    std::size_t i = 0, j = 0;
    while (i < previous_.size() || j < current_.size()) {
        if (j == current_.size() || (i < previous_.size() && previous_[i].key < current_[j].key)) {
            exited.push_back(previous_[i++]);
        } else if (i == previous_.size() || current_[j].key < previous_[i].key) {
            entered.push_back(current_[j++]);
        } else {
            stayed.push_back(current_[j]);
            ++i;
            ++j;
        }
    }
    std::swap(previous_, current_);
    current_.clear();
}

} // namespace talon
