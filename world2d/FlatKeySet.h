#pragma once
// A set of 64-bit pair keys for one step: open addressing in one array that
// is reused from step to step, so deciding pairs allocates nothing once the
// array has grown to the world's size. Clear is O(1): entries carry the
// step's generation.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wc::GameClient {

class FlatKeySet {
public:
    void clear() {
        ++generation_;
        size_ = 0;
        if (generation_ == 0) {  // wrapped: forget every stamp
            for (Slot& s : slots_) s.generation = 0;
            generation_ = 1;
        }
    }
    bool contains(std::int64_t key) const {
        if (slots_.empty()) return false;
        for (std::size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.generation != generation_) return false;
            if (s.key == key) return true;
        }
    }
    // True when the key was new.
    bool insert(std::int64_t key) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        for (std::size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.generation != generation_) {
                s = {key, generation_};
                ++size_;
                return true;
            }
            if (s.key == key) return false;
        }
    }
    std::size_t size() const { return size_; }

private:
    struct Slot {
        std::int64_t key = 0;
        std::uint32_t generation = 0;
    };
    static std::size_t Hash(std::int64_t key) {
        auto h = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        const std::uint32_t oldGeneration = generation_;
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        generation_ = 1;
        size_ = 0;
        for (const Slot& s : old)
            if (s.generation == oldGeneration) insert(s.key);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
    std::uint32_t generation_ = 1;
};

}  // namespace wc::GameClient
