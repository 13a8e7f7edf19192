#pragma once
// The smallest "core/global" a Lua state can start with: the value tables the
// host pushes and reads (vectors, colours, quaternions, layer masks, touches,
// ray-cast hits, rays, bounds) and a "traceback" when none is defined. A game
// ships its own; this one serves the one-file script runner and the tests.
namespace wc {

inline constexpr const char kCoreBootstrap[] = R"LUA(
local function values(name) local t = rawget(_G, name) or {} t.__index = t rawset(_G, name, t) return t end
local V3 = values("Vector3") function V3.New(x, y, z) return setmetatable({x = x or 0, y = y or 0, z = z or 0}, V3) end
local V2 = values("Vector2") function V2.New(x, y) return setmetatable({x = x or 0, y = y or 0}, V2) end
local V4 = values("Vector4") function V4.New(x, y, z, w) return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 0}, V4) end
local C = values("Color") function C.New(r, g, b, a) return setmetatable({r = r or 0, g = g or 0, b = b or 0, a = a or 1}, C) end
local Q = values("Quaternion") function Q.New(x, y, z, w) return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 1}, Q) end
values("LayerMask")
local T = values("Touch") function T.New(...) return setmetatable({...}, T) end
local H = values("RaycastHit") function H.New(...) return setmetatable({...}, H) end
local R = values("Ray") function R.New(d, o) return setmetatable({direction = d, origin = o}, R) end
function R.Get(r) return r.direction, r.origin end
local B = values("Bounds") function B.New(c, s) return setmetatable({center = c, size = s}, B) end
function B.Get(b) return b.center, b.size end
if rawget(_G, "traceback") == nil then function traceback(msg) return debug.traceback(msg) end end
)LUA";

}  // namespace wc
