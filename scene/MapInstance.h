#pragma once
// The host's one view of the current map's zone grid. Scene changes and the
// object-template maps install grids through it (the last one installed is
// current); it answers blocked, safe-area and obstruction queries by cell,
// finds paths with the one static finder and keeps the map's area numbers.
//
// Positions given as floats are truncated toward zero to get the cell; a
// position that is not a number or lies outside the 32-bit range is outside
// the grid.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/MathVector.h"
#include "scene/AStarFindPath.h"
#include "scene/ZoneGrid.h"

namespace wc {

class MapInstance {
public:
    MapInstance();

    // Makes the finder first when there is none, then the shared instance.
    static MapInstance& GetInstance();
    // The finder, or null before the first GetInstance.
    static AStarFindPath* Finder() { return m_find_way.get(); }

    // Sets the finder's mark switch when the finder exists.
    void SetNeedMarkBlock(bool need_mark);
    // Installs a grid of `width` columns of `height` zone bytes; false (one
    // error line, nothing installed) when the grid has another shape.
    bool CreateZoneInfo(ZoneGridPtr grid, std::int32_t width, std::int32_t height);
    // Replaces the area-number store with a zeroed one of that size.
    void AllocNewArray(std::int32_t maxWidth, std::int32_t maxHeight);
    // Copies the current map's area numbers into the store.
    void CreateAreaNoInfo(const ZoneGridPtr& grid, std::int32_t width, std::int32_t height);

    bool LegendFindWay(engine::Vector2 start, engine::Vector2 end, float range, bool use_orignal);
    bool LegendFindWay(AStarPoint start, AStarPoint end, std::vector<AStarPoint>& list, float range,
                       bool use_orignal);
    // The last path of the vector form, end first.
    std::vector<AStarPoint> GetPath() const { return resultPathList; }
    // The last path with the stretches between paired jump points removed.
    // A jump point is {y, x}; pairs are entries (0, 1), (2, 3), ...
    std::vector<AStarPoint> GetPathWithJumpPoint(const std::vector<std::vector<std::int32_t>>* jumpPoints);

    std::uint8_t GetZoneInfo(std::int32_t x, std::int32_t y, bool use_original) const;
    std::uint8_t GetZoneInfo(engine::Vector2 position, bool use_original) const;
    bool IsBlock(std::int32_t x, std::int32_t y, bool use_original) const;
    bool IsBlock(engine::Vector2 position, bool use_original) const;
    bool IsSafeArea(engine::Vector2 position) const;
    bool IsObstructionArea(engine::Vector2 position) const;

    // Stops the idle asynchronous finder and drops it; once.
    void OnDestroy();
    static DijFindPathAsync* AsyncFinder() { return mDijAsync.get(); }

    // The area-number store ([x][y] as a column-major grid), or null.
    const std::shared_ptr<ZoneGrid>& AreaNoInfo() const { return m_area_no_info; }

    // The cell of a float position; -1 for one that is not a number or out
    // of the 32-bit range (outside every grid).
    static std::int32_t ToCell(float v);

private:
    static void EnsureStatics();

    static inline std::unique_ptr<AStarFindPath> m_find_way;
    static inline std::unique_ptr<DijFindPathAsync> mDijAsync;
    static inline bool mStaticsMade = false;
    static inline std::unique_ptr<MapInstance> mInstance;

    std::vector<AStarPoint> resultPathList;
    std::shared_ptr<ZoneGrid> m_area_no_info;
};

}  // namespace wc
