#pragma once
// The records of the map data file in front of its grids. The host reads
// them field by field and drops them; their layout decides where the grids
// begin. The writer (MapFileWriter) writes the same layout.
#include <cstdint>
#include <string>

#include "scene/WReadStream.h"

namespace wc {

struct TerFileHeader {
    std::uint32_t fourcc = 0;
    std::uint32_t version = 0;
    std::uint32_t orient_length = 0;  // body bytes after inflating
};

struct SceneBase {
    std::int32_t tile_size = 0;
    std::string tile_path;
    std::int32_t map_height = 0;
    std::int32_t map_width = 0;
    std::int32_t tile_level = 0;
    std::uint32_t tile_data_size = 0;
    std::uint32_t tile_sprite_data_size = 0;
    std::int32_t tile_sprite_count = 0;
    std::int32_t particle_count = 0;
    std::uint32_t mask_data_size = 0;
    std::int32_t water_count = 0;
    std::int32_t grid_count = 0;
    std::string terrain_texture_list;
};

struct MiniMapBase {
    std::int32_t minimap_height = 0;
    std::int32_t minimap_width = 0;
    std::string minimap_path;
};

// Declared with the height first; the file holds the width first.
struct BackGroundBase {
    std::string base_map;
    std::int32_t base_cam_x = 0;
    std::int32_t base_cam_y = 0;
    std::int32_t base_cam_ratio = 0;
    std::int32_t base_map_width = 0;
    std::int32_t base_map_height = 0;
    std::int32_t ori_map_height = 0;
    std::int32_t ori_map_width = 0;
};

// Tile sprites and particles share this layout.
struct TileSpriteBase {
    std::int32_t type = 0;
    std::string name;
    std::uint32_t level = 0;
    std::int32_t pos_x = 0, pos_y = 0;
    std::int32_t start_x = 0, start_y = 0;
    std::int32_t end_x = 0, end_y = 0;
    std::int32_t degree = 0;
    float scale_x = 0, scale_y = 0;
    std::int32_t shield_level = 0;
};

struct WaterObjectBase {
    std::string texture_name;
    float alpha = 0;
    std::string water_grid_list;
    float water_speed = 0;
};

// Each record's fields in file order, handed one by one to `f`: the one
// list the reader and the writer (MapFileWriter) both walk. `R` is the
// record, const for writing.
template <class R, class F> void SceneFields(R& r, F&& f) {
    f(r.tile_size);
    f(r.tile_path);
    f(r.map_height);
    f(r.map_width);
    f(r.tile_level);
    f(r.tile_data_size);
    f(r.tile_sprite_data_size);
    f(r.tile_sprite_count);
    f(r.particle_count);
    f(r.mask_data_size);
    f(r.water_count);
    f(r.grid_count);
    f(r.terrain_texture_list);
}
template <class R, class F> void MiniMapFields(R& r, F&& f) {
    f(r.minimap_height);
    f(r.minimap_width);
    f(r.minimap_path);
}
template <class R, class F> void BackGroundFields(R& r, F&& f) {
    f(r.base_map);
    f(r.base_cam_x);
    f(r.base_cam_y);
    f(r.base_cam_ratio);
    f(r.base_map_width);
    f(r.base_map_height);
    f(r.ori_map_width);
    f(r.ori_map_height);
}
template <class R, class F> void TileSpriteFields(R& r, F&& f) {
    f(r.type);
    f(r.name);
    f(r.level);
    f(r.pos_x);
    f(r.pos_y);
    f(r.start_x);
    f(r.start_y);
    f(r.end_x);
    f(r.end_y);
    f(r.degree);
    f(r.scale_x);
    f(r.scale_y);
    f(r.shield_level);
}
template <class R, class F> void WaterObjectFields(R& r, F&& f) {
    f(r.texture_name);
    f(r.alpha);
    f(r.water_grid_list);
    f(r.water_speed);
}

// The static readers: each reads its record's fields in file order.
struct SceneInfo {
    static WReadStream& readFromStream(WReadStream& s, SceneBase& r) {
        SceneFields(r, [&s](auto& field) { s.Read(field); });
        return s;
    }
};
struct MiniMapInfo {
    static WReadStream& readFromStream(WReadStream& s, MiniMapBase& r) {
        MiniMapFields(r, [&s](auto& field) { s.Read(field); });
        return s;
    }
};
struct BackGroundInfo {
    static WReadStream& readFromStream(WReadStream& s, BackGroundBase& r) {
        BackGroundFields(r, [&s](auto& field) { s.Read(field); });
        return s;
    }
};
struct TileSpriteInfo {
    static WReadStream& readFromStream(WReadStream& s, TileSpriteBase& r) {
        TileSpriteFields(r, [&s](auto& field) { s.Read(field); });
        return s;
    }
};
struct WaterObjectInfo {
    static WReadStream& readFromStream(WReadStream& s, WaterObjectBase& r) {
        WaterObjectFields(r, [&s](auto& field) { s.Read(field); });
        return s;
    }
};

}  // namespace wc
