#include "engine/core/Messages.h"

#include <deque>
#include <unordered_map>

#include "engine/core/Component.h"

namespace engine {

namespace {

struct Entry {
    std::type_index type;
    Messages::Invoker invoke;
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Entries of a name sit in a deque: a handler that registers more names
// leaves the entries being walked in place, so delivery needs no copy.
std::unordered_map<std::string, std::deque<Entry>, NameHash, std::equal_to<>>& Table() {
    static std::unordered_map<std::string, std::deque<Entry>, NameHash, std::equal_to<>> table;
    return table;
}

}  // namespace

void Messages::Add(std::string name, std::type_index type, Invoker invoker) {
    auto& list = Table()[std::move(name)];
    for (auto& e : list) {
        if (e.type == type) {
            e.invoke = std::move(invoker);  // a second registration replaces the first
            return;
        }
    }
    list.push_back({type, std::move(invoker)});
}

bool Messages::Deliver(Component& target, std::string_view name, const MessageArg& arg) {
    auto it = Table().find(name);
    if (it == Table().end()) return false;
    std::type_index exact(typeid(target));
    const std::deque<Entry>& list = it->second;
    // By index: entries added meanwhile are seen, none moves.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].type == exact) return list[i].invoke(target, arg);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].invoke(target, arg)) return true;
    }
    return false;
}

bool Messages::Answers(const Component& target, std::string_view name) {
    auto it = Table().find(name);
    if (it == Table().end()) return false;
    std::type_index exact(typeid(target));
    for (auto& e : it->second) {
        if (e.type == exact) return true;
    }
    return false;
}

}  // namespace engine
