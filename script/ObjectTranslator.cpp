/*
 * Hands out integer ids for host objects and finds the object of an id, or the id of an object.
 * The pool maps id to object and objectsBackMap maps object address to id, so a change to a slot
 * has to be matched in both. RemoveObject frees an id for reuse, whereas Destroy only empties its
 * slot and keeps the id taken. Collect counts down the delayed destroys, and optional statistics
 * record what was added and from where.
 */
#include "script/ObjectTranslator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/app/Application.h"
#include "engine/time/Time.h"
#include "native/kuvra/kuvra.h"
#include "script/BridgeLog.h"
#include "script/LuaState.h"

extern "C" {
#include <lua.h>
}

namespace wc {

ObjectTranslator* ObjectTranslator::_translator = nullptr;
bool ObjectTranslator::openLuaNilDebug = false;
std::map<int, std::string> ObjectTranslator::m_objectNameMap;
std::map<int, std::string> ObjectTranslator::traceList;
// Numbers the snapshot files, so successive ones in a run get different names.
int ObjectTranslator::counter = 0;
int ObjectTranslator::callDepth = 0;
std::vector<HostObject> ObjectTranslator::keptDuringCall;

void ObjectTranslator::ReleaseKept() noexcept {
    // A destructor run here may drop further objects: with no call running
    // they go at once.
    std::vector<HostObject> kept;
    // Swapped out first, so destructors that touch keptDuringCall do not alter the vector being
    // destroyed.
    kept.swap(keptDuringCall);
}
// A replaceable hook; Collect skips it when it is unset.
std::function<void(const HostObject&)> ObjectTranslator::destroyEngineObject = [](const HostObject& o) {
    engine::Object::Destroy(o.engineObject());
};

// ---- ids -------------------------------------------------------------------------------

LuaObjectPool::LuaObjectPool() {
    // A slot's position in the list is its id. Two slots are reserved here, so the first id given
    // out is 2.
    list.reserve(8000);
    list.push_back(PoolNode{0, {}});  // head of the free list
    list.push_back(PoolNode{1, {}});  // the script-side null, never given out
    count = 2;
}

// Reuses the most recently freed id first. After Remove(5) and Remove(3) the head holds 3 and slot
// 3 points to 5, so the next two calls return 3 and 5; a head of 0 means no free slot, and the
// list grows.
int LuaObjectPool::Add(const HostObject& obj) {
    int free = list[0].index;
    if (free != 0) {
        PoolNode& node = list[static_cast<std::size_t>(free)];
        list[0].index = node.index;
        node.obj = obj;
        node.index = free;
        return free;
    }
    list.push_back(PoolNode{count, obj});
    return count++;
}

// True for an id in range even when its slot is empty; out is untouched on false.
bool LuaObjectPool::TryGetValue(int id, HostObject& out) const {
    if (!InRange(id)) return false;
    out = list[static_cast<std::size_t>(id)].obj;
    return true;
}

HostObject LuaObjectPool::Remove(int id) {
    // Id 1 is the null value's for good.
    if (!InRange(id) || id == 1) return {};
    PoolNode& node = list[static_cast<std::size_t>(id)];
    HostObject obj = std::move(node.obj);
    node.obj = {};
    node.index = list[0].index;
    list[0].index = id;
    return obj;
}

// Does not join the free list: a userdata may still carry this id, which must not pass to another
// object before Remove.
HostObject LuaObjectPool::Destroy(int id) {
    if (!InRange(id)) return {};
    HostObject obj = std::move(list[static_cast<std::size_t>(id)].obj);
    list[static_cast<std::size_t>(id)].obj = {};
    return obj;
}

HostObject LuaObjectPool::Replace(int id, const HostObject& obj) {
    if (!InRange(id) || id == 1) return {};
    HostObject old = std::move(list[static_cast<std::size_t>(id)].obj);
    list[static_cast<std::size_t>(id)].obj = obj;
    return old;
}

HostObject LuaObjectPool::operator[](int id) const {
    HostObject o;
    TryGetValue(id, o);
    return o;
}

// Numbering restarts at 2, so ids from before the call no longer name their objects.
void LuaObjectPool::Clear() {
    list.clear();
    list.push_back(PoolNode{0, {}});
    list.push_back(PoolNode{1, {}});
    count = 2;
}

int LuaObjectPool::GetIdleSpace() const {
    int n = 0;
    for (int id = list[0].index; id != 0; id = list[static_cast<std::size_t>(id)].index) ++n;
    // The 2 stands for the reserved slots: with two freed ids the result is 4.
    return n + 2;
}

// ---- the object table ---------------------------------------------------------------------

ObjectTranslator::ObjectTranslator() { objectsBackMap.reserve(8000); }

std::string ObjectTranslator::ObjectText(const HostObject& obj) {
    if (obj.empty()) return "null";
    if (obj.IsNull()) return "null";
    return obj.type() ? obj.type()->fullName : std::string("object");
}

int ObjectTranslator::AddObject(const HostObject& obj) {
    int id = objects.Add(obj);
    if (openLuaNilDebug) {
        m_objectNameMap[id] = ObjectText(obj);
        traceList[id] = LuaState::mainState ? LuaState::mainState->Traceback() : std::string();
    }
    // Value types are boxed copies without identity, so they are not findable by address.
    if (obj.type() && !obj.type()->isValueType) objectsBackMap[obj.get()] = id;
    return id;
}

bool ObjectTranslator::Getudata(const void* identity, int& id) const {
    auto it = objectsBackMap.find(identity);
    if (it == objectsBackMap.end()) {
        id = -1;
        return false;
    }
    id = it->second;
    return true;
}

HostObject ObjectTranslator::GetObject(int id) const { return objects[id]; }

// True with an empty out means the id is in range but its object is gone or null.
bool ObjectTranslator::getRawNetObject(lua_State* L, int pos, HostObject& out) const {
    int id = native::kuvra_rawnetobj(L, pos);
    out = {};
    if (!objects.TryGetValue(id, out)) return false;
    if (out.IsNull()) out = {};
    return true;
}

void ObjectTranslator::DropStatistics(int id) {
    if (!openLuaNilDebug) return;
    m_objectNameMap.erase(id);
    traceList.erase(id);
}

// Only the entry of this id: the object may already have a newer userdata
// (pushed again after its old one became unreachable, before that one's
// collector ran), whose mapping must survive.
void ObjectTranslator::DropBackMap(const HostObject& obj, int id) {
    if (obj.empty() || (obj.type() && obj.type()->isValueType)) return;
    auto it = objectsBackMap.find(obj.get());
    if (it != objectsBackMap.end() && it->second == id) objectsBackMap.erase(it);
}

void ObjectTranslator::RemoveObject(int id) {
    // Pending timers go first: the id becomes reusable below, and an old timer would then destroy
    // its next owner.
    for (auto it = gcList.begin(); it != gcList.end();) {
        if (it->id == id)
            it = gcList.erase(it);
        else
            ++it;
    }
    HostObject obj = objects.Remove(id);
    DropStatistics(id);
    DropBackMap(obj, id);
    // Released last, when the tables no longer refer to the object.
    Release(std::move(obj));
}

void ObjectTranslator::Destroy(int id) {
    for (auto it = gcList.begin(); it != gcList.end();) {
        if (it->id == id)
            it = gcList.erase(it);
        else
            ++it;
    }
    HostObject obj = objects.Destroy(id);
    DropStatistics(id);
    DropBackMap(obj, id);
    Release(std::move(obj));
}

// Collect does the countdown; a delay of 0 expires at its next run.
void ObjectTranslator::DelayDestroy(int id, float seconds) { gcList.push_back(DelayGC{id, seconds}); }

void ObjectTranslator::SetBack(int id, const HostObject& obj) {
    HostObject old = objects.Replace(id, obj);
    // Must precede the new mapping: when the same object is set again, dropping afterwards would
    // erase the entry just written.
    DropBackMap(old, id);
    if (!obj.empty() && obj.type() && !obj.type()->isValueType) objectsBackMap[obj.get()] = id;
    Release(std::move(old));
}

void ObjectTranslator::Collect() {
    if (gcList.empty()) return;
    const float delta = engine::Time::deltaTime();
    // Runs backwards so that erasing an entry does not shift those still to visit. With 0.05 s
    // left and frames of 0.02 s, the entry expires on the third call.
    for (std::size_t i = gcList.size(); i-- > 0;) {
        float time = gcList[i].time - delta;
        if (time <= 0) {
            int id = gcList[i].id;
            gcList.erase(gcList.begin() + static_cast<std::ptrdiff_t>(i));
            HostObject obj = objects.Destroy(id);
            // Empty when the slot was already cleared, for instance by a second timer on the same
            // id.
            if (!obj.empty()) {
                DropBackMap(obj, id);
                if (obj.engineObject() && !obj.IsNull() && destroyEngineObject)
                    destroyEngineObject(obj);
                Release(std::move(obj));
            }
        } else {
            gcList[i].time = time;
        }
    }
}

// Drops the references without calling the engine destroy hook.
void ObjectTranslator::Dispose() {
    objects.Clear();
    objectsBackMap.clear();
    gcList.clear();
}

// ---- statistics -----------------------------------------------------------------------------

void ObjectTranslator::OpenLuaObjectStatistic() {
    // Objects added before this call have no record, and PrintLuaObject leaves them out.
    m_objectNameMap.clear();
    traceList.clear();
    openLuaNilDebug = true;
}

int ObjectTranslator::GetObjCnt() const {
    int n = 0;
    for (int id = 2; id < objects.Count(); ++id)
        if (!objects[id].empty()) ++n;
    return n;
}

// Counts slots that still hold a handle although the object behind it is null.
int ObjectTranslator::GetNullObjCnt() const {
    int n = 0;
    for (int id = 2; id < objects.Count(); ++id) {
        HostObject o = objects[id];
        if (!o.empty() && o.IsNull()) ++n;
    }
    return n;
}

void ObjectTranslator::PrintLuaObject() {
    BridgeLog::Log("ObjectTranslator.PrintLuaObject objects.count[{0}]\tobjectsBackMap.Count[{1}]", objects.Count(),
                   static_cast<int>(objectsBackMap.size()));
    // A full collection first, so userdata the scripts have dropped leave the table and the
    // snapshot shows what is still held.
    if (LuaState::mainState) LuaState::mainState->DoString("collectgarbage(\"collect\")", "LuaState.DoString");
    std::string file = engine::Application::persistentDataPath + "/" + "/snap" + std::to_string(counter) + ".txt";
    ++counter;
    std::error_code ec;
    std::filesystem::remove(file, ec);
    std::string text;
    for (int id = 0; id < objects.Count(); ++id) {
        HostObject o = objects[id];
        if (o.empty()) continue;
        auto name = m_objectNameMap.find(id);
        auto trace = traceList.find(id);
        if (name == m_objectNameMap.end() || trace == traceList.end()) continue;
        std::string t = trace->second;
        // Keeps each record on one line of the file.
        for (char& c : t)
            if (c == '\n') c = '|';
        text += FormatText("id[{0}]\tcurrent_name[{1}]\tadd_name[{2}]\ttrace[{3}]\n", id, ObjectText(o), name->second, t);
    }
    if (text.empty()) return;
    std::string tmp = file + ".tmp";
    {
        // Written under a temporary name and renamed afterwards, so the final name does not show a
        // half-written file; the inner scope closes the stream before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::filesystem::remove(tmp, ec);
            return;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) std::filesystem::remove(tmp, ec);
}

}  // namespace wc
