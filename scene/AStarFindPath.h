#pragma once
// The one grid path finder: A* over a zone grid in 4 directions, integer
// costs scaled by 10000, a penalty for every change of direction, and the
// result reduced to its turning points.
//
// The search stops the moment the end cell is first generated from an
// expanded cell (not when it is first taken from the open list), and the
// open list is the binary heap below with its exact tie rules: both decide
// which of several equally good paths comes out, and the scripts rely on
// the paths as they are.
//
// Inside, the search records live in one flat array of W x H records,
// stamped per search, so a search allocates nothing once the array and the
// open list have grown to the map (cost and heuristic sums are 32-bit and
// wrap by definition). The 5000-record budget of a search is still counted:
// a search that takes more records than that logs a warning at the start of
// the next one.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/ZoneGrid.h"

namespace wc {

struct AStarPoint {
    static constexpr bool kLuaValueType = true;
    AStarPoint() = default;
    AStarPoint(std::int32_t px, std::int32_t py) : x(px), y(py) {}
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const AStarPoint&) const = default;
};

// One open-list entry: f = g + h when it was pushed.
struct OpenItem {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t f = 0;
};

namespace Navigation {

// Binary min-heap of items by their field f. Sifting up stops at a parent
// of equal f; sifting down prefers the second child on a tie and moves a
// child up only when it is strictly smaller. Capacity starts at 4 and grows
// by 256 when full; Clear keeps the storage. The item type only carries the
// payload: the finder keeps its open list as (f, cell index) pairs of 8
// bytes, in the same heap.
template <class Item>
class BasicBinaryHeap {
public:
    BasicBinaryHeap() : _data(4) {}

    std::int32_t Capacity() const { return static_cast<std::int32_t>(_data.size()); }
    void SetCapacity(std::int32_t value);
    std::int32_t Count() const { return _count; }

    // The heap's operations on local copies of its storage pointer and
    // counts, for a tight loop (the search); Commit writes the count back,
    // and growing the storage goes through the heap itself.
    class Cursor {
    public:
        explicit Cursor(BasicBinaryHeap& heap)
            : heap_(heap), d_(heap._data.data()), n_(heap._count), cap_(heap.Capacity()) {}
        std::int32_t Count() const { return n_; }
        // When full, the capacity grows by 256 first.
        void Add(const Item& item) {
            if (n_ == cap_) {
                heap_._count = n_;
                heap_.SetCapacity(cap_ + 256);
                d_ = heap_._data.data();
                cap_ = heap_.Capacity();
            }
            d_[n_] = item;
            ++n_;
            UpHeap(d_, n_ - 1);
        }
        // The root; the last item takes its place and its slot is zeroed.
        // An empty heap gives an item of zeros.
        Item Remove() {
            if (n_ == 0) return Item{};
            const Item top = d_[0];
            --n_;
            d_[0] = d_[n_];
            d_[n_] = Item{};
            DownHeap(d_, n_);
            return top;
        }
        void Commit() { heap_._count = n_; }

    private:
        BasicBinaryHeap& heap_;
        Item* d_;
        std::int32_t n_;
        std::int32_t cap_;
    };

    void Add(const Item& item) {
        Cursor c(*this);
        c.Add(item);
        c.Commit();
    }
    bool Front(Item& item) const {
        if (_count == 0) return false;
        item = _data[0];
        return true;
    }
    Item Remove() {
        Cursor c(*this);
        const Item top = c.Remove();
        c.Commit();
        return top;
    }
    void Clear() { _count = 0; }

    static std::int32_t Parent(std::int32_t i) { return (i - 1) >> 1; }
    static std::int32_t Child1(std::int32_t i) { return 2 * i + 1; }
    static std::int32_t Child2(std::int32_t i) { return 2 * i + 2; }

    // The item at i rises while its parent's f is strictly greater.
    static void UpHeap(Item* d, std::int32_t i) {
        const Item item = d[i];
        while (i > 0) {
            const std::int32_t p = Parent(i);
            if (d[p].f <= item.f) break;
            d[i] = d[p];
            i = p;
        }
        d[i] = item;
    }
    // The root item sinks past every picked child (the first child only
    // when strictly smaller than the second) that is strictly smaller than
    // it; the pick is an addition, not a branch.
    static void DownHeap(Item* d, std::int32_t n) {
        if (n == 0) return;
        const Item item = d[0];
        std::int32_t i = 0;
        for (;;) {
            const std::int32_t c1 = Child1(i);
            if (c1 >= n) break;
            std::int32_t pick = c1;
            if (c1 + 1 < n) pick += static_cast<std::int32_t>(d[c1 + 1].f <= d[c1].f);
            if (!(d[pick].f < item.f)) break;
            d[i] = d[pick];
            i = pick;
        }
        d[i] = item;
    }

private:
    std::vector<Item> _data;
    std::int32_t _count = 0;
};

template <class Item>
void BasicBinaryHeap<Item>::SetCapacity(std::int32_t value) {
    const std::int32_t cap = value > _count ? value : _count;
    if (cap == Capacity()) return;
    std::vector<Item> next(static_cast<std::size_t>(cap));
    std::copy_n(_data.begin(), _count, next.begin());
    _data = std::move(next);
}

using BinaryHeap = BasicBinaryHeap<OpenItem>;

}  // namespace Navigation

enum class FWMoveType : std::int32_t { MOVE = 0, JUMP = 1, CONTINUESJUMP = 2, SPECIALJUMP = 3 };

// A movement segment record of the scripts; the host only carries it.
class FWMovement {
public:
    struct Point {
        float x = 0;
        float y = 0;
    };
    Point start_point;
    Point end_point;
    FWMoveType type = FWMoveType::MOVE;
    std::int32_t way_config = 0;

    // "[{sx},{sy} ... {ex},{ey} ... {type name}]"
    std::string ToString() const;
    static const char* TypeName(FWMoveType type);
};

// The idle asynchronous finder: it holds its run flag only and computes
// nothing; OnDestroy stops it.
class DijFindPathAsync {
public:
    struct FindWayResult {};
    void OnDestroy();
    bool mThreadRun = true;
};

class AStarFindPath {
public:
    static constexpr std::uint8_t POINT_DIR[3][3] = {{1, 2, 3}, {4, 0, 6}, {7, 8, 9}};
    static constexpr std::int32_t Straight_Weight = 10000;
    static constexpr std::int32_t Diagonal_Weight = 14142;
    static constexpr std::int32_t Diagonal_Factor = -5858;
    static constexpr std::int32_t Turn_Penalty = 5001;
    static constexpr std::int32_t m_max_pointInfo_cache = 5000;
    static constexpr std::uint8_t kNoDir = 255;
    // Diagonal neighbours are never expanded while this is on.
    static inline bool UseFourDir = true;

    AStarFindPath();

    // Takes effect at the next grid installation.
    void SetNeedMarkBlock(bool on) { m_need_mark_block = on; }
    // Installs a grid of width columns and height rows; a grid of another
    // shape is refused (false).
    bool init(ZoneGridPtr grid, std::int32_t width, std::int32_t height);
    // One search; true when a path exists. Its records stay readable until
    // the next search.
    bool LegendFindWay(AStarPoint start, AStarPoint end, bool use_orignal);
    // The turning points of the last path found, end first, the path cut
    // where it comes within `range` cells of the end. Empty when the last
    // search found none.
    void LegendGenerateInflexPoint(std::vector<AStarPoint>& list, float range) const;

    std::uint8_t GetZoneInfo(std::int32_t x, std::int32_t y, bool use_original) const;
    std::uint8_t GetZoneInfoWithoutCheck(std::int32_t x, std::int32_t y, bool use_original) const;
    bool CheckZoneInfoIsBlock(std::int32_t x, std::int32_t y, std::uint8_t& zone, bool use_orignal) const;
    bool FastCheckZoneInfoIsBlock(std::int32_t x, std::int32_t y, std::uint8_t& zone, bool use_orignal) const;
    std::int32_t GetIndexByXY(std::int32_t x, std::int32_t y) const;
    std::int32_t CalH(std::int32_t x, std::int32_t y) const;

    // Public switch: cells with ZONE_TYPE_OBSTRUCTION count as blocked;
    // cleared by every grid installation.
    bool ObstructionAreaOpenBlock = false;
    // Told the size of every new mark grid (the map instance sizes its area
    // store by it).
    std::function<void(std::int32_t, std::int32_t)> onAllocNewArray;

    std::int32_t Width() const { return m_mask_width; }
    std::int32_t Height() const { return m_mask_height; }
    bool IsInit() const { return m_is_init; }
    std::int32_t CurCacheIndex() const { return m_cur_cache_index; }
    std::int32_t MarkWidth() const { return m_mask_map_width; }
    std::int32_t MarkHeight() const { return m_mask_map_height; }
    bool HasMarkGrid() const { return !m_map_mark_block.empty(); }
    std::int32_t OpenListCapacity() const { return m_open_list.Capacity(); }

private:
    // One search record. The predecessor is not stored: it is the cell one
    // step back along `dir`. The heuristic is not stored either: it is a
    // function of the cell for the whole search.
    // An open-list entry of the search: f and the cell's index in the grid.
    struct CellItem {
        std::int32_t f = 0;
        std::uint32_t index = 0;
    };

    struct PointInfo {
        std::uint32_t stamp = 0;  // the search that took this record
        std::int32_t g = 0;
        std::uint8_t dir = kNoDir;
        bool block = false;
    };

    void AllocPointInfoCache();
    void AllocNewArray(std::int32_t width, std::int32_t height);
    void Reset();
    // Index of the cell one step back along a direction code, in a grid of
    // `height` rows stored column by column.
    static std::size_t Back(std::size_t index, std::uint8_t dir, std::int32_t height);
    template <bool kMarks>
    bool Search(std::uint8_t blockMask, bool useOriginal);
    using OpenCursor = Navigation::BasicBinaryHeap<CellItem>::Cursor;
    static void LegendCalcWeight(std::int32_t nx, std::int32_t ny, std::size_t index, bool diagonal, std::uint8_t code,
                                 PointInfo& next, const PointInfo& cur, OpenCursor& open, AStarPoint end);

    std::int32_t m_mask_width = 0;
    std::int32_t m_mask_height = 0;
    std::int32_t m_mask_map_width = 100;
    std::int32_t m_mask_map_height = 100;
    ZoneGridPtr m_v;
    bool m_need_mark_block = false;
    std::vector<std::uint8_t> m_map_mark_block;  // [x * m_mask_map_height + y]
    Navigation::BasicBinaryHeap<CellItem> m_open_list;
    AStarPoint m_start_point;
    AStarPoint m_end_point;
    bool m_is_init = false;
    bool m_cache_made = false;

    // The records by cell, stored like the grid (column by column) rather
    // than by the key x + y * W, so that a record and its zone byte share
    // one index.
    std::vector<PointInfo> m_records;
    std::uint32_t m_stamp = 1;
    std::int32_t m_cur_cache_index = -1;
    std::int32_t m_search_height = 0;  // H the records of the last search are stored by
    bool m_path_found = false;         // the last search found a path
};

}  // namespace wc
