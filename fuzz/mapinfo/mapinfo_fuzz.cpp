// The object-template map record reader and its grid preparation on outside
// text, then the way-point and path queries on whatever record it accepts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/log/ZLog.h"
#include "scene/MapInfoJson.h"
#include "scene/MapInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wc::ZLog::consoleSink = [](wc::ZLog::ConsoleChannel, std::string_view) {};
    std::string error;
    std::optional<wc::MapInfoJson> r =
        wc::MapInfoJson::Read(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!r) return 0;
    // Must come before the checks and queries below, which all work on the pathInfoArray it
    // prepares.
    r->InitPathInfo();
    if (!r->pathInfoArray) __builtin_trap();
    // Width goes with mapGridRow and height with mapGridCol; the calls below keep that order.
    if (r->pathInfoArray->width != r->mapGridRow || r->pathInfoArray->height != r->mapGridCol) __builtin_trap();
    r->IsWayPoint(engine::Vector2(0, 0));
    wc::MapInstance& map = wc::MapInstance::GetInstance();
    // The map instance is shared by all inputs, so this record's grid is installed before any
    // search.
    if (!map.CreateZoneInfo(r->pathInfoArray, r->mapGridRow, r->mapGridCol)) __builtin_trap();
    // Widened before multiplying, so large dimensions can't overflow. A 64 x 64 grid is still
    // searched, 65 x 64 (4160 cells) is not.
    if (static_cast<std::int64_t>(r->mapGridRow) * r->mapGridCol <= 4096) {
        // Searches from the first cell to the last: (2, 3) for a 3 by 4 record.
        map.LegendFindWay(engine::Vector2(0, 0),
                          engine::Vector2(static_cast<float>(r->mapGridRow - 1), static_cast<float>(r->mapGridCol - 1)),
                          0, true);
        map.GetPathWithJumpPoint(&r->jumpPoints);
    }
    return 0;
}
