#pragma once
// Runtime descriptions of the host types that cross into the scripts: their
// script-facing names, their base class (with the pointer conversion to it),
// and whether they are value types, enumerations or engine objects. The
// stack layer decides pushes, checks and overloads from these, never from
// reflection.
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "engine/core/Object.h"

namespace wc {

class LuaType {
public:
    std::string fullName;   // "UIRect.AnchorPoint", "int", "object"
    std::string shortName;  // "AnchorPoint"
    const LuaType* base = nullptr;
    void* (*toBase)(void*) = nullptr;  // this type's pointer -> base pointer
    bool isValueType = false;
    bool isEnum = false;
    bool isPrimitive = false;  // numbers, bool, char
    bool isString = false;
    bool isArray = false;
    bool isEngineObject = false;
    std::type_index key = typeid(void);

    // The root object type of every class ("object").
    static const LuaType* Root();
    // The description of T, created on first use with a name derived from T.
    template <class T> static LuaType* Of() {
        static LuaType* t = Make(typeid(T), Traits<T>());
        return t;
    }
    // Names T for the scripts and links it to its base class (Base = void:
    // the root type; Base = std::nullptr_t: no base, for value types).
    template <class T, class Base = void> static LuaType* Declare(const char* fullName = nullptr) {
        LuaType* t = Of<T>();
        if (fullName) t->SetName(fullName);
        if constexpr (std::is_same_v<Base, void>) {
            if (!t->isValueType) t->base = Root();
        } else if constexpr (!std::is_same_v<Base, std::nullptr_t>) {
            static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
            t->base = Of<Base>();
            t->toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
        }
        return t;
    }
    // The registered description of a runtime type, or null.
    static const LuaType* Find(std::type_index key);
    // Same, creating a bare description (named from the runtime type) when unknown.
    static const LuaType* FindOrName(const std::type_info& info);

    // True when this type is `t` or derives from it (the root type accepts all).
    bool IsAssignableTo(const LuaType* t) const;
    // Converts a pointer of this type to a pointer of `t`; null when unrelated.
    void* CastTo(void* p, const LuaType* t) const;
    void SetName(const std::string& fullName);

    struct Flags {
        bool value, enumeration, primitive, string, array;
        const char* keyword;
        bool engineObject;
    };

private:
    template <class T> static Flags Traits() {
        return Flags{std::is_enum_v<T> || std::is_arithmetic_v<T> || (std::is_class_v<T> && IsValueTag<T>()),
                     std::is_enum_v<T>, std::is_arithmetic_v<T>, std::is_same_v<T, std::string>, false, Keyword<T>(),
                     std::is_base_of_v<engine::Object, T>};
    }
    template <class T> static constexpr bool IsValueTag() {
        if constexpr (requires { T::kLuaValueType; })
            return T::kLuaValueType;
        else
            return false;
    }
    template <class T> static constexpr const char* Keyword() {
        if constexpr (std::is_same_v<T, bool>) return "bool";
        else if constexpr (std::is_same_v<T, char>) return "char";
        else if constexpr (std::is_same_v<T, signed char>) return "sbyte";
        else if constexpr (std::is_same_v<T, unsigned char>) return "byte";
        else if constexpr (std::is_same_v<T, short>) return "short";
        else if constexpr (std::is_same_v<T, unsigned short>) return "ushort";
        else if constexpr (std::is_same_v<T, int>) return "int";
        else if constexpr (std::is_same_v<T, unsigned int>) return "uint";
        else if constexpr (std::is_same_v<T, long> || std::is_same_v<T, long long>) return "long";
        else if constexpr (std::is_same_v<T, unsigned long> || std::is_same_v<T, unsigned long long>) return "ulong";
        else if constexpr (std::is_same_v<T, float>) return "float";
        else if constexpr (std::is_same_v<T, double>) return "double";
        else if constexpr (std::is_same_v<T, std::string>) return "string";
        else if constexpr (std::is_same_v<T, void>) return "void";
        else return nullptr;
    }
    static LuaType* Make(const std::type_info& info, Flags flags);
};

// A value type's own marker: `static constexpr bool kLuaValueType = true;`
// makes a struct a value type for the bridge (boxed copies, no identity).

// Demangled, script-style name of a C++ type: namespaces dropped, nested
// names joined by ".".
std::string LuaTypeName(const std::type_info& info);

}  // namespace wc
