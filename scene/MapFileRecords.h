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

// The static readers: each reads its record's fields in file order.
struct SceneInfo {
    static WReadStream& readFromStream(WReadStream& s, SceneBase& r) {
        s.Read(r.tile_size);
        s.Read(r.tile_path);
        s.Read(r.map_height);
        s.Read(r.map_width);
        s.Read(r.tile_level);
        s.Read(r.tile_data_size);
        s.Read(r.tile_sprite_data_size);
        s.Read(r.tile_sprite_count);
        s.Read(r.particle_count);
        s.Read(r.mask_data_size);
        s.Read(r.water_count);
        s.Read(r.grid_count);
        s.Read(r.terrain_texture_list);
        return s;
    }
};
struct MiniMapInfo {
    static WReadStream& readFromStream(WReadStream& s, MiniMapBase& r) {
        s.Read(r.minimap_height);
        s.Read(r.minimap_width);
        s.Read(r.minimap_path);
        return s;
    }
};
struct BackGroundInfo {
    static WReadStream& readFromStream(WReadStream& s, BackGroundBase& r) {
        s.Read(r.base_map);
        s.Read(r.base_cam_x);
        s.Read(r.base_cam_y);
        s.Read(r.base_cam_ratio);
        s.Read(r.base_map_width);
        s.Read(r.base_map_height);
        s.Read(r.ori_map_width);
        s.Read(r.ori_map_height);
        return s;
    }
};
struct TileSpriteInfo {
    static WReadStream& readFromStream(WReadStream& s, TileSpriteBase& r) {
        s.Read(r.type);
        s.Read(r.name);
        s.Read(r.level);
        s.Read(r.pos_x);
        s.Read(r.pos_y);
        s.Read(r.start_x);
        s.Read(r.start_y);
        s.Read(r.end_x);
        s.Read(r.end_y);
        s.Read(r.degree);
        s.Read(r.scale_x);
        s.Read(r.scale_y);
        s.Read(r.shield_level);
        return s;
    }
};
struct WaterObjectInfo {
    static WReadStream& readFromStream(WReadStream& s, WaterObjectBase& r) {
        s.Read(r.texture_name);
        s.Read(r.alpha);
        s.Read(r.water_grid_list);
        s.Read(r.water_speed);
        return s;
    }
};

}  // namespace wc
