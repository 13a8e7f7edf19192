#pragma once
// The table of host objects handed to the scripts: one integer id per object
// while its userdata lives, a reverse map so one object keeps one userdata,
// ids reused last-freed first, id 1 reserved for the script-side null.
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/HostObject.h"

struct lua_State;

namespace wc {

class LuaObjectPool {
public:
    struct PoolNode {
        int index = 0;
        HostObject obj;
    };
    LuaObjectPool();

    int Add(const HostObject& obj);
    // False for an id outside 1 <= id < Count().
    bool TryGetValue(int id, HostObject& out) const;
    HostObject Remove(int id);
    HostObject Destroy(int id);  // clears the object, keeps the id allocated
    HostObject Replace(int id, const HostObject& obj);
    HostObject operator[](int id) const;
    // The stored object without copying it (null outside the range); valid
    // until the table changes.
    const HostObject* Peek(int id) const { return InRange(id) ? &list[static_cast<std::size_t>(id)].obj : nullptr; }
    int Count() const { return count; }
    void Clear();
    int GetIdleSpace() const;

private:
    bool InRange(int id) const { return id >= 1 && id < count; }
    std::vector<PoolNode> list;
    int count = 0;
};

struct DelayGC {
    int id;
    float time;
};

class ObjectTranslator {
public:
    ObjectTranslator();

    int AddObject(const HostObject& obj);
    // The id of a host object (by identity); false and -1 when it has none.
    bool Getudata(const void* identity, int& id) const;
    // The same for a typed pointer (any base-class pointer finds the object).
    template <class T>
        requires(!std::is_void_v<T>)
    bool Getudata(const T* obj, int& id) const {
        return Getudata(static_cast<const void*>(HostObject::MostDerived(const_cast<T*>(obj))), id);
    }
    HostObject GetObject(int id) const;
    // The object of the userdata at pos: false for a value that is no
    // host-object userdata (or an id no longer in the table).
    bool getRawNetObject(lua_State* L, int pos, HostObject& out) const;

    void RemoveObject(int id);  // its userdata was collected
    void Destroy(int id);       // the host drops the object now
    void DelayDestroy(int id, float seconds);
    void SetBack(int id, const HostObject& obj);
    // Per frame: counts delayed destroys down by the frame's delta time.
    void Collect();
    void Dispose();

    void OpenLuaObjectStatistic();
    void PrintLuaObject();
    int GetObjCnt() const;
    int GetNullObjCnt() const;

    LuaObjectPool objects;
    std::unordered_map<const void*, int> objectsBackMap;
    std::vector<DelayGC> gcList;

    static ObjectTranslator* _translator;
    static bool openLuaNilDebug;
    static std::map<int, std::string> m_objectNameMap;
    static std::map<int, std::string> traceList;
    static int counter;
    // Destroys an engine object through the engine (delayed destroys).
    static std::function<void(const HostObject&)> destroyEngineObject;
    // The text form of a host object (statistics).
    static std::string ObjectText(const HostObject& obj);

    // While a bound call runs (callDepth > 0), an object that leaves the
    // table is kept until the outermost call returns, so the instance the
    // call works on stays alive without taking a share of it per call.
    static int callDepth;
    static std::vector<HostObject> keptDuringCall;
    // Frees what was kept; called when the outermost bound call returns.
    static void ReleaseKept() noexcept;

private:
    static void Release(HostObject&& obj) {
        if (callDepth > 0 && obj.pointer()) keptDuringCall.push_back(std::move(obj));
    }
    void DropStatistics(int id);
    void DropBackMap(const HostObject& obj, int id);
};

}  // namespace wc
