/*
 * Keeps one description per C++ type for the life of the process and tells whether, and how, a
 * pointer of one type can serve as another. Make and FindOrName create entries under one lock,
 * keyed by type_index, so descriptions can be compared by pointer. Make gets compile-time traits
 * from the header's templates, while FindOrName has only a runtime type. IsAssignableTo and CastTo
 * then walk the base links.
 */
#include "script/LuaType.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace wc {
namespace {

std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}
std::unordered_map<std::type_index, LuaType*>& Registry() {
    static std::unordered_map<std::type_index, LuaType*> map;
    return map;
}

// The demangler returns a malloc'd buffer, or null on failure, when the raw name is used; free
// accepts both.
std::string Demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = (status == 0 && out) ? out : name;
    std::free(out);
    return text;
}

}  // namespace

// Cuts the name at "::" and at template punctuation: "wc::UIRect::AnchorPoint" drops "wc", keeps
// "UIRect." and ends with "AnchorPoint".
std::string LuaTypeName(const std::type_info& info) {
    std::string full = Demangle(info.name());
    // Removed up front because its space would end a segment in the loop below.
    for (std::size_t at; (at = full.find("(anonymous namespace)::")) != std::string::npos;)
        full.erase(at, sizeof("(anonymous namespace)::") - 1);
    // Drop template arguments' namespaces too: only "::" handling matters here.
    std::string out;
    std::size_t segmentStart = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        if (full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            std::string seg = full.substr(segmentStart, i - segmentStart);
            // Namespaces are lower case here (wc, engine, native, std): drop them.
            bool isNamespace = seg == "wc" || seg == "engine" || seg == "native" || seg == "std" ||
                               seg.find("(anonymous namespace)") != std::string::npos || seg == "__cxx11" ||
                               seg == "__1";
            if (!isNamespace) out += seg + ".";
            segmentStart = i + 2;
            ++i;
        } else if (full[i] == '<' || full[i] == ',' || full[i] == '>' || full[i] == ' ') {
            out += full.substr(segmentStart, i - segmentStart);
            out += full[i];
            segmentStart = i + 1;
        }
    }
    out += full.substr(segmentStart);
    return out;
}

// Stays out of the registry; its null base ends the walks up the chain.
const LuaType* LuaType::Root() {
    static LuaType* root = [] {
        auto* t = new LuaType();
        t->fullName = "object";
        t->shortName = "Object";
        t->key = typeid(LuaType);  // a key no host value uses
        return t;
    }();
    return root;
}

LuaType* LuaType::Make(const std::type_info& info, Flags flags) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    auto& map = Registry();
    auto it = map.find(std::type_index(info));
    if (it != map.end()) {
        // Updated in place, since others may already hold this pointer.
        LuaType* t = it->second;
        // A bare entry made from a runtime type learns its static traits now.
        t->isValueType = flags.value;
        t->isEnum = flags.enumeration;
        t->isPrimitive = flags.primitive;
        t->isString = flags.string;
        t->isEngineObject = flags.engineObject;
        return t;
    }
    auto* t = new LuaType();  // lives as long as the process, like the type itself
    t->key = std::type_index(info);
    t->isValueType = flags.value;
    t->isEnum = flags.enumeration;
    t->isPrimitive = flags.primitive;
    t->isString = flags.string;
    t->isEngineObject = flags.engineObject;
    t->SetName(flags.keyword ? std::string(flags.keyword) : LuaTypeName(info));
    // Values, primitives and strings get no base; other types start under the root until Declare
    // links a nearer one.
    if (!flags.value && !flags.primitive && !flags.string) t->base = Root();
    map.emplace(t->key, t);
    return t;
}

const LuaType* LuaType::Find(std::type_index key) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    auto& map = Registry();
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

const LuaType* LuaType::FindOrName(const std::type_info& info) {
    // Find takes the lock itself and the mutex is not recursive, so this runs before locking. The
    // second lookup catches an entry another thread added in between.
    if (const LuaType* t = Find(std::type_index(info))) return t;
    std::lock_guard<std::mutex> lock(RegistryLock());
    auto& map = Registry();
    auto it = map.find(std::type_index(info));
    if (it != map.end()) return it->second;
    auto* t = new LuaType();
    t->key = std::type_index(info);
    t->SetName(LuaTypeName(info));
    t->base = Root();
    map.emplace(t->key, t);
    return t;
}

void LuaType::SetName(const std::string& name) {
    fullName = name;
    auto dot = name.rfind('.');
    shortName = dot == std::string::npos ? name : name.substr(dot + 1);
}

bool LuaType::IsAssignableTo(const LuaType* t) const {
    if (t == nullptr) return false;
    // Tested apart from the walk because value types need not link to the root.
    if (t == Root()) return true;
    for (const LuaType* c = this; c; c = c->base)
        if (c == t) return true;
    return false;
}

// A base can lie at an offset inside the derived object, so the address is converted link by link;
// a grandparent takes two toBase calls.
void* LuaType::CastTo(void* p, const LuaType* t) const {
    if (t == nullptr || p == nullptr) return nullptr;
    if (t == Root()) return p;
    for (const LuaType* c = this; c; c = c->base) {
        if (c == t) return p;
        // Declare sets no toBase for the step to the root, so the walk stops before it.
        if (c->base == nullptr || c->base == Root()) return nullptr;
        if (c->toBase == nullptr) return nullptr;  // unknown conversion: refuse rather than guess
        p = c->toBase(p);
    }
    return nullptr;
}

}  // namespace wc
