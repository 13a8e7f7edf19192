/*
 * Searches a zone grid for a four-way path and reduces it to its turning points. Find must run
 * first: it fills the records and their parent links, which Inflex then walks back from the end
 * cell. The map finds a cell's record and the heap orders the cells still to expand; both hold
 * state of one search only, cleared at the next Find. The order of neighbours and the heap's
 * handling of equal costs decide which of several equal paths comes out.
 */
#pragma once
// A plain, line-by-line transcription of the grid path finder's rules: one
// record object per examined cell found again through a map, a separately
// written binary heap, no stamps and no flat arrays. The differential test
// holds the fast finder to it on many random grids.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "scene/AStarFindPath.h"
#include "scene/SceneConfig.h"
#include "scene/ZoneGrid.h"

namespace scenetest {

class PlainFinder {
public:
    struct Rec {
        int x, y;
        int g = 0, h = 0;
        // Set once the cell has been expanded; walls are tested on the grid and never get this
        // flag.
        bool block = false;
        int dir = 255;
        Rec* parent = nullptr;
    };
    struct Item {
        int x, y, f;
    };

    // Keeps a reference, so the grid must outlive the finder.
    explicit PlainFinder(const wc::ZoneGrid& grid) : grid_(grid) {}

    bool Find(wc::AStarPoint s, wc::AStarPoint e) {
        records_.clear();
        map_.clear();
        heap_.clear();
        taken_ = 0;
        found_ = false;
        const int W = grid_.width, H = grid_.height;
        if (s.x < 0 || s.y < 0 || s.x >= W || s.y >= H || e.x < 0 || e.y < 0 || e.x >= W || e.y >= H) return false;
        start_ = s;
        end_ = e;
        if (grid_.at(s.x, s.y) & wc::SceneConfig::ZONE_TYPE_BLOCK) return false;
        if (grid_.at(e.x, e.y) & wc::SceneConfig::ZONE_TYPE_BLOCK) return false;
        if (s == e) return false;
        Rec* cur = Take(s.x, s.y);
        for (;;) {
            cur->block = true;
            for (int x = std::max(cur->x - 1, 0); x <= std::min(cur->x + 1, W - 1); ++x) {
                for (int y = std::max(cur->y - 1, 0); y <= std::min(cur->y + 1, H - 1); ++y) {
                    const int dx = x - cur->x, dy = y - cur->y;
                    if (dx != 0 && dy != 0) continue;
                    Rec* next = Lookup(x, y);
                    // Comes before the wall test, so walls beside the path count in Taken too.
                    if (!next) next = Take(x, y);
                    if (next->block) continue;
                    if (grid_.at(x, y) & wc::SceneConfig::ZONE_TYPE_BLOCK) continue;
                    const int code = wc::AStarFindPath::POINT_DIR[dx + 1][dy + 1];
                    // Ends on first touching the end cell, not on popping it, so a cheaper way in
                    // through another neighbour is not looked for.
                    if (x == e.x && y == e.y) {
                        next->parent = cur;
                        next->dir = code;
                        found_ = true;
                        return true;
                    }
                    int g = cur->g + 10000;
                    // A turn costs extra: two straight steps make 20000, a step and a turn 25001.
                    // The start has direction 255, so the first step is never a turn.
                    if (cur->dir != 255 && cur->dir != code) g += 5001;
                    // A g of 0 means not reached yet, as every step adds at least 10000.
                    if (next->g != 0 && g >= next->g) continue;
                    next->parent = cur;
                    next->g = g;
                    next->dir = code;
                    if (next->h == 0) {
                        const int ax = std::abs(x - e.x), ay = std::abs(y - e.y);
                        next->h = 10000 * (ax + ay) + -5858 * std::min(ax, ay);
                    }
                    // An improved cell is pushed again and its older entry stays in the heap; the
                    // block test after Pop drops it.
                    Push({x, y, next->g + next->h});
                }
            }
            cur = nullptr;
            while (!heap_.empty()) {
                Item it = Pop();
                Rec* r = Lookup(it.x, it.y);
                if (r->block) continue;
                cur = r;
                break;
            }
            if (!cur) return false;
        }
    }

    std::vector<wc::AStarPoint> Inflex(float range) const {
        std::vector<wc::AStarPoint> out;
        if (!found_) return out;
        const Rec* first = records_.empty() ? nullptr : Lookup(end_.x, end_.y);
        if (range > 0.001f) {
            const float dx = float(end_.x - start_.x), dy = float(end_.y - start_.y);
            // Already within range: the start is given twice instead of a path.
            if (dx * dx + dy * dy <= range * range) return {start_, start_};
            // With range 2 and a straight path from (0,0) to (5,0), this stops at (3,0), the
            // farthest cell back still in range.
            while (first->parent) {
                const float px = float(first->parent->x - end_.x), py = float(first->parent->y - end_.y);
                if (px * px + py * py > range * range) break;
                first = first->parent;
            }
        }
        int last = -1;
        for (const Rec* r = first; r; r = r->parent) {
            // Points run from the end to the start, one wherever the direction changes.
            if (r->dir != last) out.push_back({r->x, r->y});
            last = r->dir;
        }
        return out;
    }

    int Taken() const { return taken_; }

private:
    Rec* Lookup(int x, int y) const {
        auto it = map_.find(x + y * grid_.width);
        return it == map_.end() ? nullptr : it->second;
    }
    Rec* Take(int x, int y) {
        ++taken_;
        // Each record is allocated on its own, so parent and map pointers stay valid as the vector
        // grows.
        records_.push_back(std::make_unique<Rec>(Rec{x, y}));
        map_[x + y * grid_.width] = records_.back().get();
        return records_.back().get();
    }
    // The heap: up while the parent is strictly greater; down to the first
    // child only when it is strictly smaller than the second, a child moving
    // up only when strictly smaller than the item.
    void Push(Item it) {
        heap_.push_back(it);
        std::size_t i = heap_.size() - 1;
        while (i > 0 && heap_[(i - 1) / 2].f > it.f) {
            heap_[i] = heap_[(i - 1) / 2];
            i = (i - 1) / 2;
        }
        heap_[i] = it;
    }
    Item Pop() {
        Item top = heap_[0];
        Item it = heap_.back();
        heap_.pop_back();
        if (heap_.empty()) return top;
        std::size_t i = 0;
        for (;;) {
            std::size_t c = 2 * i + 1;
            if (c >= heap_.size()) break;
            // Equal children send the hole to the second one.
            if (c + 1 < heap_.size() && !(heap_[c].f < heap_[c + 1].f)) ++c;
            if (!(heap_[c].f < it.f)) break;
            heap_[i] = heap_[c];
            i = c;
        }
        heap_[i] = it;
        return top;
    }

    const wc::ZoneGrid& grid_;
    std::vector<std::unique_ptr<Rec>> records_;
    std::map<int, Rec*> map_;
    std::vector<Item> heap_;
    wc::AStarPoint start_, end_;
    int taken_ = 0;
    bool found_ = false;
};

}  // namespace scenetest
