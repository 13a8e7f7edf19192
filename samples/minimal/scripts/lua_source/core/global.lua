-- Run first by the host when the Lua state starts: the value types the host
-- pushes and reads, and the traceback every host call reports errors with.
Vector3 = {} Vector3.__index = Vector3
function Vector3.New(x, y, z) return setmetatable({x = x or 0, y = y or 0, z = z or 0}, Vector3) end
Vector2 = {} Vector2.__index = Vector2
function Vector2.New(x, y) return setmetatable({x = x or 0, y = y or 0}, Vector2) end
Vector4 = {} Vector4.__index = Vector4
function Vector4.New(x, y, z, w) return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 0}, Vector4) end
Color = {} Color.__index = Color
function Color.New(r, g, b, a) return setmetatable({r = r or 0, g = g or 0, b = b or 0, a = a or 1}, Color) end
Quaternion = {} Quaternion.__index = Quaternion
function Quaternion.New(x, y, z, w) return setmetatable({x = x or 0, y = y or 0, z = z or 0, w = w or 1}, Quaternion) end
LayerMask = {} LayerMask.__index = LayerMask
Touch = {} Touch.__index = Touch
function Touch.New(...) return setmetatable({...}, Touch) end
RaycastHit = {} RaycastHit.__index = RaycastHit
function RaycastHit.New(...) return setmetatable({...}, RaycastHit) end
Ray = {} Ray.__index = Ray
function Ray.New(direction, origin) return setmetatable({direction = direction, origin = origin}, Ray) end
function Ray.Get(r) return r.direction, r.origin end
Bounds = {} Bounds.__index = Bounds
function Bounds.New(center, size) return setmetatable({center = center, size = size}, Bounds) end
function Bounds.Get(b) return b.center, b.size end

function traceback(msg)
    return debug.traceback(msg)
end
