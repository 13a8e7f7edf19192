/*
 * Reads a map record from JSON and prepares its zone grid and way points for lookups. Read checks
 * sizes and values and accepts the zones in two forms: a ready grid, used as it is, or a flat list
 * that InitPathInfo must still turn into a grid and a list of free cells. IsWayPoint answers from
 * a set built out of that list on its first call, so InitPathInfo belongs before it.
 */
#include "scene/MapInfoJson.h"

#include <nlohmann/json.hpp>

#include "core/json/JsonHelper.h"
#include "core/text/Format.h"

namespace wc {
namespace {

// Ends the checks inside Read from any helper; Read catches it and hands its text to the caller.
struct Fault {
    std::string text;
};

// A missing or null key counts as 0, while a present value of another type or beyond 32 bits is
// refused. A record without sizes therefore describes an empty grid.
std::int32_t Int(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return 0;
    if (!it->is_number_integer()) throw Fault{FormatText("\"{0}\" is not an integer", key)};
    const auto v = it->get<std::int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) throw Fault{FormatText("\"{0}\" is out of range", key)};
    return static_cast<std::int32_t>(v);
}

// Tests the value in 64 bits before narrowing, so 256 is refused instead of wrapping to 0. The key
// serves the message only.
std::uint8_t Byte(const nlohmann::json& v, const char* key) {
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 255)
        throw Fault{FormatText("\"{0}\" holds a value outside 0..255", key)};
    return static_cast<std::uint8_t>(v.get<int>());
}

// Accepts [x, y] as well as an object with x and y. The contains tests must come first, because
// indexing a const JSON object with a missing key is undefined.
engine::Vector2 Vector(const nlohmann::json& v, const char* key) {
    if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
        return engine::Vector2(v[0].get<float>(), v[1].get<float>());
    if (v.is_object() && v.contains("x") && v.contains("y") && v["x"].is_number() && v["y"].is_number())
        return engine::Vector2(v["x"].get<float>(), v["y"].get<float>());
    throw Fault{FormatText("\"{0}\" holds an entry that is not a 2D vector", key)};
}

}  // namespace

std::optional<MapInfoJson> MapInfoJson::Read(std::string_view text, std::string& error) {
    std::string parseError;
    std::optional<nlohmann::json> parsed = JsonHelper::ToObject<nlohmann::json>(text, &parseError);
    if (!parsed) {
        error = parseError;
        return std::nullopt;
    }
    const nlohmann::json& j = *parsed;
    try {
        if (!j.is_object()) throw Fault{"the record is not a JSON object"};
        MapInfoJson r;
        r.mapID = Int(j, "mapID");
        r.mapGridRow = Int(j, "mapGridRow");
        r.mapGridCol = Int(j, "mapGridCol");
        r.tileGridRow = Int(j, "tileGridRow");
        r.tileGridCol = Int(j, "tileGridCol");
        // Multiplied in 64 bits: 65536 x 65536 would overflow 32. The signs are tested separately,
        // since -2 x -3 gives a harmless-looking 6.
        const std::int64_t cells = static_cast<std::int64_t>(r.mapGridRow) * r.mapGridCol;
        if (r.mapGridRow < 0 || r.mapGridCol < 0 || cells > kMaxCells)
            throw Fault{FormatText("zone grid of {0} x {1} cells", r.mapGridRow, r.mapGridCol)};
        const std::int64_t tiles = static_cast<std::int64_t>(r.tileGridRow) * r.tileGridCol;
        if (r.tileGridRow < 0 || r.tileGridCol < 0 || tiles > kMaxTiles)
            throw Fault{FormatText("tile grid of {0} x {1} tiles", r.tileGridRow, r.tileGridCol)};
        // When this key is present, pathInfo is not looked at.
        if (auto it = j.find("pathInfoArray"); it != j.end() && !it->is_null()) {
            // A grid given as it is: rows of columns, kept without way points.
            if (!it->is_array() || static_cast<std::int64_t>(it->size()) != r.mapGridRow)
                throw Fault{"\"pathInfoArray\" does not have mapGridRow rows"};
            // Rows are passed as the width, so at(row, col) addresses the grid throughout.
            auto grid = std::make_shared<ZoneGrid>(r.mapGridRow, r.mapGridCol);
            for (std::int32_t row = 0; row < r.mapGridRow; ++row) {
                const auto& line = (*it)[static_cast<std::size_t>(row)];
                if (!line.is_array() || static_cast<std::int64_t>(line.size()) != r.mapGridCol)
                    throw Fault{FormatText("\"pathInfoArray\" row {0} does not have mapGridCol entries", row)};
                for (std::int32_t col = 0; col < r.mapGridCol; ++col)
                    grid->at(row, col) = Byte(line[static_cast<std::size_t>(col)], "pathInfoArray");
            }
            r.pathInfoArray = std::move(grid);
            // Way points are taken from the record here, not derived from the grid. InitPathInfo
            // returns early for such a record, so without this list IsWayPoint finds nothing.
            if (auto w = j.find("allWayPoints"); w != j.end() && w->is_array())
                for (const auto& v : *w) r.allWayPoints.push_back(Vector(v, "allWayPoints"));
        } else {
            auto it2 = j.find("pathInfo");
            const bool isList = it2 != j.end() && it2->is_array();
            // A grid without cells needs no list, so only a positive cell count makes it
            // mandatory.
            if (!isList && cells > 0) throw Fault{"\"pathInfo\" is missing"};
            if (isList) {
                // Extra values are tolerated: a 2 x 3 grid needs 6, and a list of 8 passes. The
                // surplus must still hold valid bytes, and InitPathInfo drops it.
                if (static_cast<std::int64_t>(it2->size()) < cells)
                    throw Fault{FormatText("\"pathInfo\" holds {0} values, fewer than {1} x {2}", it2->size(),
                                           r.mapGridRow, r.mapGridCol)};
                r.pathInfo.reserve(it2->size());
                for (const auto& v : *it2) r.pathInfo.push_back(Byte(v, "pathInfo"));
            }
        }
        // Only the form of each pair is checked; whether the points lie on the grid or come in an
        // even number is left open.
        if (auto it = j.find("jumpPoints"); it != j.end() && !it->is_null()) {
            if (!it->is_array()) throw Fault{"\"jumpPoints\" is not a list"};
            for (const auto& p : *it) {
                if (!p.is_array() || p.size() != 2 || !p[0].is_number_integer() || !p[1].is_number_integer())
                    throw Fault{"\"jumpPoints\" holds an entry that is not a pair of integers"};
                r.jumpPoints.push_back({p[0].get<std::int32_t>(), p[1].get<std::int32_t>()});
            }
        }
        return r;
    } catch (const Fault& f) {
        error = f.text;
    } catch (const std::exception& ex) {
        error = ex.what();
    }
    return std::nullopt;
}

// The grid pointer marks the work as done, which makes repeated calls harmless and leaves a grid
// taken from the record alone.
void MapInfoJson::InitPathInfo() {
    if (pathInfoArray) return;
    auto grid = std::make_shared<ZoneGrid>(mapGridRow, mapGridCol);
    // The values are row by row, which is the grid's own order with rows as x.
    const std::size_t cells = grid->cells.size();
    // With 3 columns, row 1 and column 2 come from index 1 * 3 + 2 = 5. The min keeps the copy
    // inside both buffers if their lengths differ.
    std::copy_n(pathInfo.begin(), std::min(cells, pathInfo.size()), grid->cells.begin());
    allWayPoints.clear();
    for (std::int32_t row = 0; row < mapGridRow; ++row)
        for (std::int32_t col = 0; col < mapGridCol; ++col)
            if (grid->at(row, col) == 0)
                allWayPoints.emplace_back(static_cast<float>(row), static_cast<float>(col));
    pathInfoArray = std::move(grid);
    // clear alone keeps the capacity; the shrink request asks for the memory back.
    pathInfo.clear();
    pathInfo.shrink_to_fit();
}

// The set is a snapshot: later changes to allWayPoints are not seen until allWayPointDict is
// reset. Coordinates are (row, column) and compared exactly, so (2.5, 3) does not match the cell
// (2, 3).
bool MapInfoJson::IsWayPoint(engine::Vector2 point) {
    if (!allWayPointDict) {
        allWayPointDict.emplace();
        for (const engine::Vector2& v : allWayPoints) allWayPointDict->insert({v.x, v.y});
    }
    return allWayPointDict->count({point.x, point.y}) != 0;
}

}  // namespace wc
