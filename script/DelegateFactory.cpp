/*
 * Turns script functions into typed host callbacks through a map from callback type to creator.
 * CreateDelegate looks the type up and runs its creator, which wraps the function handle in a
 * callable of that type. The callable captures the shared handle, so the handle lives as long as
 * the callback.
 */
#include "script/DelegateFactory.h"

#include "script/LuaException.h"
#include "script/LuaFunction.h"

namespace wc {
namespace {

template <class D, class Make> std::pair<const LuaType*, DelegateFactory::Creator> Entry(const char* name, Make make) {
    LuaType* t = LuaType::Of<D>();
    t->SetName(name);
    return {t, [make](LuaFunctionPtr f) -> HostObject {
                // One do-nothing callback per entry, shared by every null or released function.
                static auto idle = std::make_shared<D>([](auto&&...) {});
                if (IsNull(f)) return HostObject::Shared(idle);
                return HostObject::Shared(std::make_shared<D>(make(std::move(f))));
            }};
}

}  // namespace

std::map<const LuaType*, DelegateFactory::Creator>& DelegateFactory::Creators() {
    // Built on first use, so Register always finds these entries in place and its assignment
    // replaces one of the same type.
    static std::map<const LuaType*, Creator> map = [] {
        std::map<const LuaType*, Creator> m;
        m.insert(Entry<LuaAction>("System.Action", [](LuaFunctionPtr f) { return [f] { f->Call(); }; }));
        m.insert(Entry<PCMReaderCallback>("MirelEngine.AudioClip.PCMReaderCallback", [](LuaFunctionPtr f) {
            return [f](std::vector<float>& data) {
                // The script works on a copy it may keep after the call, since `data` is only a
                // reference.
                auto arr = std::make_shared<LuaArrayOf<float>>(data);
                f->Call(HostObject::Shared(arr));
                data = arr->items;  // the script may fill the samples
            };
        }));
        m.insert(Entry<PCMSetPositionCallback>("MirelEngine.AudioClip.PCMSetPositionCallback",
                                               [](LuaFunctionPtr f) { return [f](int p) { f->Call(p); }; }));
        m.insert(Entry<LogCallback>("MirelEngine.Application.LogCallback", [](LuaFunctionPtr f) {
            return [f](const std::string& c, const std::string& s, int type) { f->Call(c, s, type); };
        }));
        return m;
    }();
    return map;
}

HostObject DelegateFactory::CreateDelegate(const LuaType* type, LuaFunctionPtr func) {
    auto& creators = Creators();
    auto it = creators.find(type);
    // The lookup comes first, so an unknown type throws even for a null function.
    if (it == creators.end())
        throw LuaException(FormatText("Delegate {0} not register", type ? type->fullName : std::string("null")));
    return it->second(std::move(func));
}

}  // namespace wc
