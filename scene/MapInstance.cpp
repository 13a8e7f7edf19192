/*
 * Front for path search and zone queries on the current map. The path finder is shared by all
 * instances and created by GetInstance; CreateZoneInfo gives it a grid, searches then leave their
 * corner points in resultPathList, and GetPathWithJumpPoint can shorten that result afterwards.
 * Queries at float positions go through ToCell first, and without a finder every cell reads as
 * blocked.
 */
#include "scene/MapInstance.h"

#include <cmath>

#include "core/log/ZLog.h"
#include "scene/SceneConfig.h"

namespace wc {

// Runs its body once. The flag stays set after OnDestroy, so a later call does not make a new
// mDijAsync.
void MapInstance::EnsureStatics() {
    if (mStaticsMade) return;
    mStaticsMade = true;
    mDijAsync = std::make_unique<DijFindPathAsync>();
}

MapInstance::MapInstance() { EnsureStatics(); }

MapInstance& MapInstance::GetInstance() {
    EnsureStatics();
    if (!m_find_way) {
        m_find_way = std::make_unique<AStarFindPath>();
        // The callback captures nothing and looks the instance up when it fires, so it holds no
        // pointer that could go stale.
        m_find_way->onAllocNewArray = [](std::int32_t w, std::int32_t h) { GetInstance().AllocNewArray(w, h); };
    }
    if (!mInstance) mInstance = std::make_unique<MapInstance>();
    return *mInstance;
}

// Drops the fraction towards zero: 3.9 gives 3 and -0.5 gives 0.
std::int32_t MapInstance::ToCell(float v) {
    // Converting a float outside the int range is undefined, so such values become -1. Writing the
    // test negated also catches NaN, which fails every comparison.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return -1;
    return static_cast<std::int32_t>(v);
}

// Without a finder the setting is dropped, not remembered for later.
void MapInstance::SetNeedMarkBlock(bool need_mark) {
    if (m_find_way) m_find_way->SetNeedMarkBlock(need_mark);
}

// Refuses a grid whose stated size or cell count disagrees with the arguments before the finder
// sees it. A null grid skips the check and is passed on to init.
bool MapInstance::CreateZoneInfo(ZoneGridPtr grid, std::int32_t width, std::int32_t height) {
    AStarFindPath& finder = *GetInstance().m_find_way;
    if (grid && (grid->width != width || grid->height != height ||
                 grid->cells.size() != static_cast<std::size_t>(grid->width) * static_cast<std::size_t>(grid->height))) {
        ZLog::LogError("CreateZoneInfo failed, the grid is {0} x {1}, not {2} x {3}", grid->width, grid->height, width,
                       height);
        return false;
    }
    return finder.init(std::move(grid), width, height);
}

// Starts a new buffer; the contents of the old one are not carried over.
void MapInstance::AllocNewArray(std::int32_t maxWidth, std::int32_t maxHeight) {
    m_area_no_info = std::make_shared<ZoneGrid>(maxWidth, maxHeight);
}

// Copies only the part common to the request, the source and the buffer: a width of 100 with a
// grid of 80 and a buffer of 120 copies 80 columns. Cells beyond that keep their values.
// AllocNewArray must have run first.
void MapInstance::CreateAreaNoInfo(const ZoneGridPtr& grid, std::int32_t width, std::int32_t height) {
    if (!grid) return;
    if (!m_area_no_info) {
        ZLog::LogError("m_area_no_info is null !");
        return;
    }
    const std::int32_t w = std::min({width, grid->width, m_area_no_info->width});
    const std::int32_t h = std::min({height, grid->height, m_area_no_info->height});
    for (std::int32_t x = 0; x < w; ++x)
        for (std::int32_t y = 0; y < h; ++y) m_area_no_info->at(x, y) = grid->at(x, y);
}

// The list is emptied even when the search fails, so no earlier path survives in it.
bool MapInstance::LegendFindWay(AStarPoint start, AStarPoint end, std::vector<AStarPoint>& list, float range,
                                bool use_orignal) {
    list.clear();
    AStarFindPath& finder = *GetInstance().m_find_way;
    if (!finder.LegendFindWay(start, end, use_orignal)) return false;
    finder.LegendGenerateInflexPoint(list, range);
    return true;
}

// A path of a single point returns false, although that point stays in resultPathList.
bool MapInstance::LegendFindWay(engine::Vector2 start, engine::Vector2 end, float range, bool use_orignal) {
    const AStarPoint s{ToCell(start.x), ToCell(start.y)};
    const AStarPoint e{ToCell(end.x), ToCell(end.y)};
    resultPathList.clear();
    return LegendFindWay(s, e, resultPathList, range, use_orignal) && resultPathList.size() != 1;
}

// Cuts out the steps between the two ends of each jump: ends at indices 2 and 6 remove 3, 4 and 5
// and keep both ends. It changes resultPathList itself. A null list or an odd number of points
// leaves the path as it is.
std::vector<AStarPoint> MapInstance::GetPathWithJumpPoint(const std::vector<std::vector<std::int32_t>>* jumpPoints) {
    if (jumpPoints && jumpPoints->size() >= 2 && jumpPoints->size() % 2 == 0) {
        auto indexOf = [this](const std::vector<std::int32_t>& jp) -> std::ptrdiff_t {
            if (jp.size() < 2) return -1;
            // Jump points are stored as (column, row) while path points carry the row in x, hence
            // the crossed indices.
            for (std::size_t i = 0; i < resultPathList.size(); ++i)
                if (resultPathList[i].x == jp[1] && resultPathList[i].y == jp[0]) return static_cast<std::ptrdiff_t>(i);
            return -1;
        };
        for (std::size_t p = 0; p + 1 < jumpPoints->size(); p += 2) {
            // Looked up afresh for each pair, because an earlier erase shifts the indices. Sorting
            // them below lets the path cross the jump in either direction.
            const std::ptrdiff_t i1 = indexOf((*jumpPoints)[p]);
            if (i1 < 0) continue;
            const std::ptrdiff_t i2 = indexOf((*jumpPoints)[p + 1]);
            if (i2 < 0) continue;
            const std::ptrdiff_t lo = std::min(i1, i2), hi = std::max(i1, i2);
            if (hi - lo >= 2) resultPathList.erase(resultPathList.begin() + lo + 1, resultPathList.begin() + hi);
        }
    }
    return GetPath();
}

std::uint8_t MapInstance::GetZoneInfo(std::int32_t x, std::int32_t y, bool use_original) const {
    const AStarFindPath* finder = m_find_way.get();
    return finder ? finder->GetZoneInfo(x, y, use_original) : SceneConfig::ZONE_TYPE_BLOCK;
}

std::uint8_t MapInstance::GetZoneInfo(engine::Vector2 position, bool use_original) const {
    return GetZoneInfo(ToCell(position.x), ToCell(position.y), use_original);
}

// Tests bits, so a cell with further flags still blocks. Obstruction cells block only while the
// finder's switch is on.
bool MapInstance::IsBlock(std::int32_t x, std::int32_t y, bool use_original) const {
    const std::uint8_t zone = GetZoneInfo(x, y, use_original);
    const bool obstruction = m_find_way && m_find_way->ObstructionAreaOpenBlock;
    return (zone & SceneConfig::ZONE_TYPE_BLOCK) != 0 ||
           (obstruction && (zone & SceneConfig::ZONE_TYPE_OBSTRUCTION) != 0);
}

bool MapInstance::IsBlock(engine::Vector2 position, bool use_original) const {
    return IsBlock(ToCell(position.x), ToCell(position.y), use_original);
}

bool MapInstance::IsSafeArea(engine::Vector2 position) const {
    return (GetZoneInfo(position, false) & SceneConfig::ZONE_TYPE_SAFE) != 0;
}

bool MapInstance::IsObstructionArea(engine::Vector2 position) const {
    return (GetZoneInfo(position, false) & SceneConfig::ZONE_TYPE_OBSTRUCTION) != 0;
}

// Releases only the asynchronous finder; the shared path finder and the instance stay. The null
// test makes a second call do nothing.
void MapInstance::OnDestroy() {
    if (!mDijAsync) return;
    mDijAsync->OnDestroy();
    mDijAsync.reset();
}

}  // namespace wc
