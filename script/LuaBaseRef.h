#pragma once
// Host-side handles to script values: a registry reference id and a use
// count. Handles are shared (std::shared_ptr); the state caches them weakly,
// so a handle nobody holds is reclaimed and its reference queued for release
// on the main thread. A released handle has reference 0 and equals null.
#include <memory>
#include <string>

struct lua_State;

namespace wc {

class LuaState;

class LuaBaseRef : public std::enable_shared_from_this<LuaBaseRef> {
public:
    LuaBaseRef(int reference, LuaState* state, std::string name = {});
    LuaBaseRef(const LuaBaseRef&) = delete;
    LuaBaseRef& operator=(const LuaBaseRef&) = delete;
    // Reclaimed without a release: the reference goes to the state's queue.
    virtual ~LuaBaseRef();

    void AddRef() { ++count; }
    // Gives back one use; the last one releases the handle.
    virtual void Dispose();
    // Releases now: true from an explicit release (the slot is freed at
    // once), false when reclaimed (the slot is freed by the next collection).
    void Dispose(bool disposeManagedResources);

    int GetReference() const { return reference; }
    LuaState* GetLuaState() const { return luaState; }
    bool IsAlive() const { return !beDisposed; }
    // Same non-zero reference.
    bool Equals(const LuaBaseRef* o) const { return o && o->reference != 0 && o->reference == reference; }
    int GetHashCode() const { return reference; }
    // Pushes the referenced value (nil once released).
    void Push(lua_State* L) const;

    // Handle equality: the same object; against null, a released handle; else
    // the same reference id.
    static bool Same(const LuaBaseRef* a, const LuaBaseRef* b);

    std::string name;
    int reference = 0;
    LuaState* luaState = nullptr;
    bool beDisposed = false;
    int count = 1;
};

inline bool operator==(const LuaBaseRef& a, const LuaBaseRef& b) { return LuaBaseRef::Same(&a, &b); }

// "handle == null": no handle, or a released one.
inline bool IsNull(const LuaBaseRef* p) { return LuaBaseRef::Same(p, nullptr); }
template <class T> bool IsNull(const std::shared_ptr<T>& p) { return IsNull(static_cast<const LuaBaseRef*>(p.get())); }

// A script coroutine.
class LuaThread : public LuaBaseRef {
public:
    using LuaBaseRef::LuaBaseRef;
};

}  // namespace wc
