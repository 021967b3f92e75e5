// The step-to-step diff of overlapping trigger pairs. Colliders are named by their
// registration number, which is new each time a collider is enabled, so a collider
// that comes back starts fresh pairs.
#pragma once
#include <cstdint>
#include <vector>

namespace talon {

class TriggerTracker {
  public:
    struct Pair {
        std::uint64_t key;   // both numbers, smaller first: the identity of the pair
        std::uint32_t first; // the trigger side (the smaller number when both are triggers)
        std::uint32_t second;
    };
    static Pair makePair(std::uint32_t trigger, std::uint32_t other, bool otherIsTrigger);

    // Collects this step's overlaps.
    void begin() { current_.clear(); }
    void add(const Pair& p) { current_.push_back(p); }

    // Compares this step's overlaps with the previous step's; both lists come out in
    // key order. This step's list becomes the previous one.
    void diff(std::vector<Pair>& entered, std::vector<Pair>& stayed, std::vector<Pair>& exited);

    // Drops pairs from the previous step so they end without a leave.
    template <typename Pred> void forgetIf(Pred pred) { std::erase_if(previous_, pred); }
    const std::vector<Pair>& previous() const { return previous_; }
    void clear() {
        current_.clear();
        previous_.clear();
    }

  private:
    std::vector<Pair> current_;
    std::vector<Pair> previous_;
};

} // namespace talon
