/*
 * Finds paths with A* over a grid of zone bytes, to which a separate array of marks can add
 * blocked cells. A grid is installed with init; LegendFindWay then checks the two ends and runs
 * Search, which leaves in each reached cell's record the direction it was entered from.
 * LegendGenerateInflexPoint follows those directions back from the end and lists the corners. Grid
 * and records are stored column by column, at x * height + y; the marks use the same layout with
 * their own height, which can be larger. Records carry the stamp of their search, so a new search
 * needn't clear them.
 */
#include "scene/AStarFindPath.h"

#include <algorithm>
#include <cstdlib>

#include "core/log/ZLog.h"
#include "core/text/Format.h"
#include "scene/SceneConfig.h"

namespace wc {
namespace {

// 32-bit sums that wrap instead of overflowing.
inline std::int32_t Add(std::int32_t a, std::int32_t b) {
    // Signed overflow is undefined in C++, so the sum is made in unsigned numbers and converted
    // back.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t Mul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// The lowest 32-bit value has no positive counterpart and comes back unchanged, still negative.
inline std::int32_t Abs(std::int32_t a) { return a < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)) : a; }

// Estimates the remaining cost from the two axis distances: with dx = 5 and dy = 2 it is 7
// straight weights plus 2 diagonal factors.
inline std::int32_t Heuristic(std::int32_t x, std::int32_t y, std::int32_t ex, std::int32_t ey) {
    const std::int32_t dx = Abs(Add(x, -ex));
    const std::int32_t dy = Abs(Add(y, -ey));
    return Add(Mul(AStarFindPath::Straight_Weight, Add(dx, dy)), Mul(AStarFindPath::Diagonal_Factor, std::min(dx, dy)));
}

}  // namespace

// ---- FWMovement, DijFindPathAsync ------------------------------------------------------------------

const char* FWMovement::TypeName(FWMoveType type) {
    switch (type) {
    case FWMoveType::MOVE: return "MOVE";
    case FWMoveType::JUMP: return "JUMP";
    case FWMoveType::CONTINUESJUMP: return "CONTINUESJUMP";
    case FWMoveType::SPECIALJUMP: return "SPECIALJUMP";
    }
    // A value outside the enum gives an empty name, which ToString replaces with the number.
    return "";
}

std::string FWMovement::ToString() const {
    const char* name = TypeName(type);
    const std::string typeText = *name ? std::string(name) : std::to_string(static_cast<std::int32_t>(type));
    return FormatText("[{0},{1} ... {2},{3} ... {4}]", start_point.x, start_point.y, end_point.x, end_point.y,
                      typeText);
}

void DijFindPathAsync::OnDestroy() {
    ZLog::Log("DijFindPathAsync thread stop.");
    // Only clears the flag; nothing here waits for a thread to end.
    mThreadRun = false;
}

// ---- AStarFindPath ----------------------------------------------------------------------------------

AStarFindPath::AStarFindPath() { m_open_list.SetCapacity(512); }

// Allocates nothing itself: it sets the flag that keeps init from calling it again. The records
// get their memory in LegendFindWay.
void AStarFindPath::AllocPointInfoCache() {
    m_cache_made = true;
    ZLog::Log("KeyPath: AStar AllocPointInfoCache, m_max_pointInfo_cache = {0}", m_max_pointInfo_cache);
}

void AStarFindPath::AllocNewArray(std::int32_t width, std::int32_t height) {
    ZLog::LogWarning(
        "KeyPath: AStar AllocNewArray. For better performance, this should be executed only one time !!! width={0}, "
        "height={1}",
        width, height);
    // Zeroes every mark, old ones included. The factors are widened first so that the product
    // isn't cut to 32 bits, and the callback runs once the array is ready.
    m_map_mark_block.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    if (onAllocNewArray) onAllocNewArray(width, height);
}

// Installs a grid, or removes the current one when given null, which also returns true; searches
// then fail until another grid comes.
bool AStarFindPath::init(ZoneGridPtr grid, std::int32_t width, std::int32_t height) {
    // The grid must match the given size in both fields and cell count. A mismatch returns before
    // anything changes, so the earlier grid stays in use.
    if (grid && (grid->width != width || grid->height != height ||
                 grid->cells.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))) {
        return false;
    }
    if (!m_cache_made) AllocPointInfoCache();
    m_is_init = true;
    // Each installation switches this off, so a caller who wants obstructions to block has to set
    // it again after init.
    ObstructionAreaOpenBlock = false;
    m_open_list.Clear();
    m_v = std::move(grid);
    m_mask_width = m_v ? width : 0;
    m_mask_height = m_v ? height : 0;
    if (!m_need_mark_block) return true;
    // The mark array only grows, each axis on its own: a 100 x 50 grid followed by a 40 x 80 one
    // gives 100 x 80. Marks must therefore be indexed with m_mask_map_height, not with the grid's
    // height.
    if (m_mask_width > m_mask_map_width || m_mask_height > m_mask_map_height) {
        m_mask_map_width = std::max(m_mask_map_width, m_mask_width);
        m_mask_map_height = std::max(m_mask_map_height, m_mask_height);
        AllocNewArray(m_mask_map_width, m_mask_map_height);
    } else if (!m_map_mark_block.empty()) {
        // Marks set for the previous grid must not block cells of the new one.
        std::fill(m_map_mark_block.begin(), m_map_mark_block.end(), 0);
    } else {
        AllocNewArray(m_mask_map_width, m_mask_map_height);
    }
    return true;
}

// Needs an installed grid and coordinates inside it. Marks are combined by OR, so they can add
// zone bits to a cell but not remove any.
std::uint8_t AStarFindPath::GetZoneInfoWithoutCheck(std::int32_t x, std::int32_t y, bool use_original) const {
    std::uint8_t zone = m_v->at(x, y);
    if (!use_original && !m_map_mark_block.empty() && x < m_mask_map_width && y < m_mask_map_height)
        zone |= m_map_mark_block[static_cast<std::size_t>(x) * static_cast<std::size_t>(m_mask_map_height) +
                                 static_cast<std::size_t>(y)];
    return zone;
}

std::uint8_t AStarFindPath::GetZoneInfo(std::int32_t x, std::int32_t y, bool use_original) const {
    // Everything outside the grid, or any cell when there is no grid, counts as blocked.
    if (!m_v || x < 0 || y < 0 || x >= m_mask_width || y >= m_mask_height) return SceneConfig::ZONE_TYPE_BLOCK;
    return GetZoneInfoWithoutCheck(x, y, use_original);
}

// The zone byte is handed back whether or not the cell is blocked. Coordinates aren't checked.
bool AStarFindPath::CheckZoneInfoIsBlock(std::int32_t x, std::int32_t y, std::uint8_t& zone, bool use_orignal) const {
    zone = GetZoneInfoWithoutCheck(x, y, use_orignal);
    return (zone & SceneConfig::ZONE_TYPE_BLOCK) != 0 ||
           (ObstructionAreaOpenBlock && (zone & SceneConfig::ZONE_TYPE_OBSTRUCTION) != 0);
}

// Looks at the grid's block bit alone: neither marks nor ObstructionAreaOpenBlock have an effect
// here.
bool AStarFindPath::FastCheckZoneInfoIsBlock(std::int32_t x, std::int32_t y, std::uint8_t& zone, bool) const {
    zone = m_v->at(x, y);
    return (zone & SceneConfig::ZONE_TYPE_BLOCK) != 0;
}

// Numbers cells row by row, unlike the records: in a grid 10 wide and 8 high, (3, 2) is 23 here
// but 26 in Search. The two can't be mixed.
std::int32_t AStarFindPath::GetIndexByXY(std::int32_t x, std::int32_t y) const { return Add(x, Mul(y, m_mask_width)); }

// Measures to the end of the latest search that got past its range check.
std::int32_t AStarFindPath::CalH(std::int32_t x, std::int32_t y) const {
    return Heuristic(x, y, m_end_point.x, m_end_point.y);
}

void AStarFindPath::Reset() {
    if (m_cur_cache_index >= m_max_pointInfo_cache) {
        ZLog::LogWarning(
            "KeyPath:Max pointInfo cache info too small, some path finding used all cache. this may lead to many small "
            "memroy allocate. think about make bigger cahce count!!! MaxCacheCount={0}, UsedTotalCount ={1}",
            m_max_pointInfo_cache, m_cur_cache_index);
    }
    // Starts at -1 so that the first record taken has number 0.
    m_cur_cache_index = -1;
    m_path_found = false;
    // A new stamp makes all records outdated at once. When the counter wraps to 0 the old stamps
    // are really cleared, or a record from a much earlier search could pass as current; counting
    // then resumes at 1, as 0 marks the cleared ones.
    if (++m_stamp == 0) {
        for (PointInfo& r : m_records) r.stamp = 0;
        m_stamp = 1;
    }
    m_open_list.Clear();
}

std::size_t AStarFindPath::Back(std::size_t index, std::uint8_t dir, std::int32_t height) {
    // Codes 1..9 are 3 * (dx + 1) + (dy + 1) + 1.
    const int dx = (dir - 1) / 3 - 1;
    // Undoes the code: 8 gives dx = 1 and dy = 0, so at height 10 index 47, cell (4, 7), leads
    // back to 37, cell (3, 7). A negative offset wraps as unsigned and the subtraction wraps it
    // back. The start has no step to undo, so callers must stop there.
    const int dy = (dir - 1) % 3 - 1;
    return index - static_cast<std::size_t>(static_cast<std::ptrdiff_t>(dx) * height + dy);
}

// The heuristic to the end (ex, ey), in 32-bit sums that wrap.
// Costs of a step into `next` from `cur`; only a strictly smaller cost
// replaces a known one, and each replacement pushes the cell again.
inline void AStarFindPath::LegendCalcWeight(std::int32_t nx, std::int32_t ny, std::size_t index, bool diagonal,
                                            std::uint8_t code, PointInfo& next, const PointInfo& cur,
                                            OpenCursor& open, AStarPoint end) {
    std::int32_t g = Add(cur.g, diagonal ? Diagonal_Weight : Straight_Weight);
    // A change of direction costs extra, which favours long straight runs. The first step from the
    // start has no earlier direction and pays nothing.
    if (cur.dir != kNoDir && cur.dir != code) g = Add(g, Turn_Penalty);
    // A cost of 0 means not reached yet. On equal cost the earlier way in is kept.
    if (next.g != 0 && g >= next.g) return;
    next.g = g;
    next.dir = code;
    // The key is the cost so far plus the estimate. An older entry for the same cell stays in the
    // list and is dropped when it comes up after the cell is closed.
    open.Add(CellItem{Add(next.g, Heuristic(nx, ny, end.x, end.y)), static_cast<std::uint32_t>(index)});
}

// Expects both ends inside the grid and different, and a record for every cell. kMarks settles at
// compile time whether marks are looked at, so a search without them doesn't pay for the test.
template <bool kMarks>
bool AStarFindPath::Search(std::uint8_t blockMask, bool useOriginal) {
    // The loop works on local copies of the grids' and records' bases, the
    // stamp, the end, the count of records taken and the open list's state
    // (written back at the end): byte stores into the records could
    // otherwise alias every member and force it to be read again.
    const std::int32_t W = m_mask_width;
    const std::int32_t H = m_mask_height;
    const std::size_t rows = static_cast<std::size_t>(H);
    PointInfo* const records = m_records.data();
    const std::uint8_t* const cells = m_v->cells.data();
    const std::uint8_t* const marks = m_map_mark_block.data();
    const std::int32_t markW = m_mask_map_width, markH = m_mask_map_height;
    const std::uint32_t stamp = m_stamp;
    const AStarPoint end = m_end_point;
    std::int32_t taken = m_cur_cache_index;
    OpenCursor open(m_open_list);
    auto record = [&](std::size_t index) __attribute__((always_inline)) -> PointInfo& {
        PointInfo& r = records[index];
        // A record left by an earlier search is reset on first touch, so only visited cells cost
        // anything. The references stay valid because the records aren't resized during the
        // search.
        if (r.stamp != stamp) {
            ++taken;
            r = PointInfo{};
            r.stamp = stamp;
        }
        return r;
    };

    const std::size_t endIndex = static_cast<std::size_t>(m_end_point.x) * rows + static_cast<std::size_t>(m_end_point.y);
    std::int32_t cx = m_start_point.x;
    std::int32_t cy = m_start_point.y;
    std::size_t curIndex = static_cast<std::size_t>(cx) * rows + static_cast<std::size_t>(cy);
    PointInfo* cur = &record(curIndex);

    // The blocked test of the search: the file byte, with the cell's mark
    // when marks are asked for.
    auto blocked = [&](std::int32_t x, std::int32_t y, std::size_t index) __attribute__((always_inline)) {
        std::uint8_t zone = cells[index];
        if constexpr (kMarks) {
            // The mark array has its own size, so both its bounds and its height are used here.
            if (!useOriginal && x < markW && y < markH)
                zone |= marks[static_cast<std::size_t>(x) * static_cast<std::size_t>(markH) + static_cast<std::size_t>(y)];
        }
        return (zone & blockMask) != 0;
    };

    // One neighbour; true when it is the end (the search is over).
    auto visit = [&](std::int32_t nx, std::int32_t ny, std::size_t index, std::int32_t dx,
                     std::int32_t dy) __attribute__((always_inline)) -> bool {
        PointInfo& next = record(index);
        if (next.block) return false;
        if (blocked(nx, ny, index)) return false;
        const std::uint8_t code = POINT_DIR[dx + 1][dy + 1];
        // The search ends as soon as the end is seen beside the cell being expanded, without
        // comparing other ways into it. The blocked test comes first, so an end that carries a
        // blocking mark isn't reached.
        if (index == endIndex) {
            next.dir = code;
            return true;
        }
        LegendCalcWeight(nx, ny, index, dx != 0 && dy != 0, code, next, *cur, open, end);
        return false;
    };

    bool found = false;
    const bool fourDir = UseFourDir;
    for (;;) {
        // Closed before its neighbours are visited, so no step leads back into it, and the start
        // never gets a direction.
        cur->block = true;
        if (fourDir) {
            // Each bounds test must come before its visit, which would otherwise index outside the
            // grid or into the next column. One row is 1 in the index, one column is a full
            // height.
            if ((cx > 0 && visit(cx - 1, cy, curIndex - rows, -1, 0)) ||
                (cy > 0 && visit(cx, cy - 1, curIndex - 1, 0, -1)) ||
                (cy + 1 < H && visit(cx, cy + 1, curIndex + 1, 0, 1)) ||
                (cx + 1 < W && visit(cx + 1, cy, curIndex + rows, 1, 0))) {
                found = true;
                break;
            }
        } else {
            // Clamping to the grid replaces the bounds tests. A diagonal step tests only its
            // target, not the two cells beside it.
            const std::int32_t x1 = std::min(cx + 1, W - 1), y1 = std::min(cy + 1, H - 1);
            for (std::int32_t x = std::max(cx - 1, 0); x <= x1 && !found; ++x)
                for (std::int32_t y = std::max(cy - 1, 0); y <= y1 && !found; ++y) {
                    if (x == cx && y == cy) continue;  // closed: itself
                    const std::size_t index = static_cast<std::size_t>(x) * rows + static_cast<std::size_t>(y);
                    found = visit(x, y, index, x - cx, y - cy);
                }
            if (found) break;
        }
        // The next open cell; stale duplicates of closed cells are skipped.
        cur = nullptr;
        while (open.Count() > 0) {
            const std::size_t index = open.Remove().index;
            // Read without the stamp check, since every index in the list was pushed, and its
            // record reset, during this search.
            PointInfo& r = records[index];
            if (r.block) continue;
            cur = &r;
            curIndex = index;
            cx = static_cast<std::int32_t>(index / rows);
            cy = static_cast<std::int32_t>(index % rows);
            break;
        }
        // Nothing is left to expand, so the end can't be reached.
        if (!cur) break;
    }
    open.Commit();
    m_cur_cache_index = taken;
    return found;
}

bool AStarFindPath::LegendFindWay(AStarPoint start, AStarPoint end, bool use_orignal) {
    if (!m_is_init || !m_v) return false;
    const ZoneGrid& grid = *m_v;
    // A refusal up to this point comes before Reset, so the previous path stays readable; later
    // ones discard it.
    if (!grid.Contains(start.x, start.y) || !grid.Contains(end.x, end.y)) return false;
    Reset();
    m_start_point = start;
    m_end_point = end;
    std::uint8_t fileMask = SceneConfig::ZONE_TYPE_BLOCK;
    if (ObstructionAreaOpenBlock) fileMask |= SceneConfig::ZONE_TYPE_OBSTRUCTION;
    // The ends are tested on the grid alone. A start under a mark can therefore still be left.
    if ((grid.at(start.x, start.y) & fileMask) != 0 || (grid.at(end.x, end.y) & fileMask) != 0) return false;
    // Equal ends count as no path, not as an empty one.
    if (start == end) return false;
    // The records are laid out with this height. It is kept apart because init can change
    // m_mask_height before the path is read.
    m_search_height = m_mask_height;
    // The records grow to the grid at its first search (a grid no path is
    // asked on costs nothing) and keep their contents, so the last path
    // stays readable across an installation.
    const std::size_t cells = static_cast<std::size_t>(m_mask_width) * static_cast<std::size_t>(m_mask_height);
    if (m_records.size() < cells) m_records.resize(cells);
    // Marks count only when use_orignal is false and the array exists. The other two cases read
    // the grid alone, with obstructions blocking if ObstructionAreaOpenBlock is set.
    if (use_orignal && !ObstructionAreaOpenBlock) {
        m_path_found = Search<false>(SceneConfig::ZONE_TYPE_BLOCK, true);
    } else if (!use_orignal && !m_map_mark_block.empty()) {
        m_path_found = Search<true>(fileMask, false);
    } else {
        m_path_found = Search<false>(fileMask, use_orignal);
    }
    return m_path_found;
}

// Lists the corners from the end back to the start, so the caller gets them in reverse order of
// travel. A path (0, 0), (1, 0), (2, 0), (2, 1) has the codes 8, 8 and 6 after its start and gives
// (2, 1), (2, 0), (0, 0). The list is empty if the last search found nothing.
void AStarFindPath::LegendGenerateInflexPoint(std::vector<AStarPoint>& list, float range) const {
    list.clear();
    if (!m_path_found) return;
    const std::int32_t H = m_search_height;
    const std::size_t rows = static_cast<std::size_t>(H);
    auto pointOf = [rows](std::size_t index) {
        return AStarPoint{static_cast<std::int32_t>(index / rows), static_cast<std::int32_t>(index % rows)};
    };
    const std::size_t startIndex =
        static_cast<std::size_t>(m_start_point.x) * rows + static_cast<std::size_t>(m_start_point.y);
    std::size_t first = static_cast<std::size_t>(m_end_point.x) * rows + static_cast<std::size_t>(m_end_point.y);
    // With a range, the path stops short of the end. Squared distances are compared, which saves
    // the root.
    if (range > 0.001f) {
        const float dx = static_cast<float>(m_end_point.x - m_start_point.x);
        const float dy = static_cast<float>(m_end_point.y - m_start_point.y);
        const float r2 = range * range;
        // The start is near enough already; it is listed twice so that the result still has two
        // points.
        if (dx * dx + dy * dy <= r2) {
            list.push_back(m_start_point);
            list.push_back(m_start_point);
            return;
        }
        while (first != startIndex) {
            const std::size_t parent = Back(first, m_records[first].dir, H);
            const AStarPoint p = pointOf(parent);
            const float px = static_cast<float>(p.x - m_end_point.x);
            const float py = static_cast<float>(p.y - m_end_point.y);
            // Stops at the first cell out of range. With range 2 and a straight path to (9, 0),
            // cells 8 and 7 pass and 6 doesn't, so the list begins at (7, 0).
            if (px * px + py * py > r2) break;
            first = parent;
        }
    }
    std::uint8_t lastDir = 0;
    bool any = false;
    for (std::size_t index = first;;) {
        const PointInfo& r = m_records[index];
        // The first cell is listed whatever its direction; after it, only cells entered from a
        // different direction than the one before.
        if (!any || r.dir != lastDir) {
            list.push_back(pointOf(index));
            lastDir = r.dir;
            any = true;
        }
        // Must come before the step back, because the start has no direction to follow.
        if (index == startIndex) break;
        index = Back(index, r.dir, H);
    }
}

}  // namespace wc
