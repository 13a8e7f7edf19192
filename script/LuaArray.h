#pragma once
// Host arrays as the scripts see them: userdata of the "Array" class with
// element access, a length and a conversion to a table.
#include <memory>
#include <string>
#include <vector>

#include "script/LuaType.h"

struct lua_State;

namespace wc {

class LuaArray {
public:
    virtual ~LuaArray() = default;
    virtual int Length() const = 0;
    virtual const LuaType* ElementType() const = 0;
    // Pushes element i (0-based); nil outside the array.
    virtual void PushElement(lua_State* L, int i) const = 0;
    // Stores the value at stack position pos into element i; false when i is
    // outside the array. Conversion errors throw LuaStackError.
    virtual bool SetElement(lua_State* L, int i, int pos) = 0;
};

template <class T> class LuaArrayOf final : public LuaArray {
public:
    LuaArrayOf() { Declared(); }
    explicit LuaArrayOf(std::vector<T> v) : items(std::move(v)) { Declared(); }
    // Arrays are one class for the scripts: the type links to LuaArray.
    static const LuaType* Declared() {
        static const LuaType* t = [] {
            LuaType* x = LuaType::Declare<LuaArrayOf<T>, LuaArray>();
            x->SetName(LuaType::Of<T>()->fullName + "[]");
            x->isArray = true;
            return x;
        }();
        return t;
    }
    int Length() const override { return static_cast<int>(items.size()); }
    const LuaType* ElementType() const override { return LuaType::Of<T>(); }
    void PushElement(lua_State* L, int i) const override;
    bool SetElement(lua_State* L, int i, int pos) override;
    std::vector<T> items;
};

using LuaByteArray = LuaArrayOf<unsigned char>;
using LuaCharArray = LuaArrayOf<char>;

// A byte string handed to or read from the scripts.
struct LuaByteBuffer {
    std::shared_ptr<std::vector<unsigned char>> buffer;
    bool operator==(const LuaByteBuffer& o) const { return buffer.get() == o.buffer.get(); }
};

}  // namespace wc
