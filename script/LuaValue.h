#pragma once
// Any script value as the host sees it: nil, boolean, number, string, light
// userdata, 64-bit integer, a host object, a handle to a script table,
// function or thread, or one of the value types carried as tables.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "script/HostObject.h"
#include "script/LuaValueTypes.h"

namespace wc {

class LuaBaseRef;
class LuaFunction;
class LuaTable;
class LuaThread;
using LuaFunctionPtr = std::shared_ptr<LuaFunction>;
using LuaTablePtr = std::shared_ptr<LuaTable>;
using LuaThreadPtr = std::shared_ptr<LuaThread>;

struct LightUserData {
    void* pointer = nullptr;
    bool operator==(const LightUserData&) const = default;
};

class LuaValue {
public:
    using Var = std::variant<std::monostate, bool, double, std::string, LightUserData, std::int64_t, HostObject,
                             LuaTablePtr, LuaFunctionPtr, LuaThreadPtr, LuaVector2, LuaVector3, LuaVector4,
                             LuaQuaternion, LuaColor, LuaLayerMask, LuaRay, LuaBounds>;

    LuaValue() = default;
    LuaValue(std::nullptr_t) {}
    LuaValue(bool v) : v_(v) {}
    LuaValue(int v) : v_(static_cast<double>(v)) {}
    LuaValue(float v) : v_(static_cast<double>(v)) {}
    LuaValue(double v) : v_(v) {}
    LuaValue(std::int64_t v) : v_(v) {}
    LuaValue(const char* v) { if (v) v_ = std::string(v); }
    LuaValue(std::string v) : v_(std::move(v)) {}
    LuaValue(LightUserData v) : v_(v) {}
    LuaValue(HostObject v) : v_(std::move(v)) {}
    LuaValue(LuaTablePtr v) : v_(std::move(v)) {}
    LuaValue(LuaFunctionPtr v) : v_(std::move(v)) {}
    LuaValue(LuaThreadPtr v) : v_(std::move(v)) {}
    LuaValue(const LuaVector2& v) : v_(v) {}
    LuaValue(const LuaVector3& v) : v_(v) {}
    LuaValue(const LuaVector4& v) : v_(v) {}
    LuaValue(const LuaQuaternion& v) : v_(v) {}
    LuaValue(const LuaColor& v) : v_(v) {}
    LuaValue(const LuaLayerMask& v) : v_(v) {}
    LuaValue(const LuaRay& v) : v_(v) {}
    LuaValue(const LuaBounds& v) : v_(v) {}

    const Var& var() const { return v_; }
    bool IsNil() const { return std::holds_alternative<std::monostate>(v_); }
    template <class T> bool Is() const { return std::holds_alternative<T>(v_); }
    template <class T> const T* Get() const { return std::get_if<T>(&v_); }
    // Convenience readers (defaults for other kinds).
    double Number() const {
        if (auto* d = std::get_if<double>(&v_)) return *d;
        if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
        return 0;
    }
    std::string String() const {
        if (auto* s = std::get_if<std::string>(&v_)) return *s;
        return {};
    }
    bool Bool() const {
        if (auto* b = std::get_if<bool>(&v_)) return *b;
        return false;
    }

private:
    Var v_;
};

using LuaValues = std::vector<LuaValue>;

// A ray-cast hit as the scripts get it: collider, rigid body and transform
// are host objects (empty when none).
struct LuaRaycastHit {
    static constexpr bool kLuaValueType = true;
    HostObject collider;
    float distance = 0;
    LuaVector3 normal, point;
    HostObject rigidbody;
    HostObject transform;
};

}  // namespace wc
