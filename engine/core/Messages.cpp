#include "engine/core/Messages.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

namespace {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// What one component type answers, by message id: the handler to try
// first and, for handlers inherited from several registered bases, the
// others to try in registration order when the first refuses the argument.
struct Slot {
    const Messages::Handler* first = nullptr;
    bool exact = false;
    std::uint32_t moreBegin = 0, moreCount = 0;
};

struct TypeTable {
    std::uint64_t generation = 0;
    std::vector<Slot> slots;
    std::vector<const Messages::Handler*> more;
};

struct Registry {
    std::unordered_map<std::string, MessageId, NameHash, std::equal_to<>> ids;
    // Handlers of each id in registration order; deques keep addresses.
    std::vector<std::deque<Messages::Handler>> handlers;
    std::unordered_map<std::type_index, std::unique_ptr<TypeTable>> tables;
};

// Any registration makes every table stale (read on every delivery, so it
// lives outside the lazily made registry).
std::uint64_t gGeneration = 1;

Registry& R() {
    static Registry r;
    return r;
}

MessageId Intern(std::string_view name) {
    Registry& r = R();
    if (auto it = r.ids.find(name); it != r.ids.end()) return it->second;
    auto id = static_cast<MessageId>(r.handlers.size());
    r.ids.emplace(std::string(name), id);
    r.handlers.emplace_back();
    return id;
}

// Builds (or rebuilds) the table of the target's exact type; the target
// itself answers which registered types it derives from.
const TypeTable* Resolve(const Component& target) {
    Registry& r = R();
    auto& slot = r.tables[std::type_index(typeid(target))];
    if (slot && slot->generation == gGeneration) return slot.get();
    if (!slot) slot = std::make_unique<TypeTable>();
    TypeTable& t = *slot;
    t.generation = gGeneration;
    t.slots.assign(r.handlers.size(), Slot{});
    t.more.clear();
    std::type_index exact(typeid(target));
    for (std::size_t id = 0; id < r.handlers.size(); ++id) {
        const auto& list = r.handlers[id];
        Slot& s = t.slots[id];
        for (const auto& h : list) {
            if (h.type == exact) {
                s = Slot{&h, true, 0, 0};
                break;
            }
        }
        if (s.exact) continue;
        for (const auto& h : list) {
            if (!h.is(target)) continue;
            if (!s.first) {
                s.first = &h;
                s.moreBegin = static_cast<std::uint32_t>(t.more.size());
            } else {
                t.more.push_back(&h);
                ++s.moreCount;
            }
        }
    }
    return &t;
}

}  // namespace

inline const void*& Messages::CachedTable(const Component& c) { return c.messageTable_; }

namespace {
const TypeTable& TableOf(const Component& target, const void*& cache) {
    const auto* t = static_cast<const TypeTable*>(cache);
    if (!t || t->generation != gGeneration) {
        t = Resolve(target);
        cache = t;
    }
    return *t;
}
}  // namespace

MessageId Messages::Id(std::string_view name) { return Intern(name); }

MessageId Messages::Find(std::string_view name) {
    auto it = R().ids.find(name);
    return it == R().ids.end() ? kNoMessage : it->second;
}

void Messages::Add(std::string name, const Handler& handler) {
    Registry& r = R();
    MessageId id = Intern(name);
    auto& list = r.handlers[id];
    ++gGeneration;
    for (auto& h : list) {
        if (h.type == handler.type) {
            h = handler;  // a second registration replaces the first
            return;
        }
    }
    list.push_back(handler);
}

namespace {
// Handlers inherited from several registered bases: the next one runs when
// the one before refused the argument. Taken before the first call, since a
// handler may register names and so rebuild the table. Out of line, so the
// usual single handler pays nothing for the list.
[[gnu::noinline]] bool DeliverInTurn(Component& target, const TypeTable& t, const Slot& s, const MessageArg& arg) {
    std::vector<const Messages::Handler*> order{s.first};
    order.insert(order.end(), t.more.begin() + s.moreBegin, t.more.begin() + s.moreBegin + s.moreCount);
    for (const Messages::Handler* h : order)
        if (h->call(*h, target, arg)) return true;
    return false;
}
}  // namespace

bool Messages::Deliver(Component& target, MessageId id, const MessageArg& arg) {
    const TypeTable& t = TableOf(target, CachedTable(target));
    if (id >= t.slots.size()) return false;
    const Slot s = t.slots[id];
    if (!s.first) return false;
    if (s.moreCount == 0) return s.first->call(*s.first, target, arg);
    return DeliverInTurn(target, t, s, arg);
}

bool Messages::Deliver(Component& target, std::string_view name, const MessageArg& arg) {
    MessageId id = Find(name);
    return id != kNoMessage && Deliver(target, id, arg);
}

bool Messages::Answers(const Component& target, MessageId id) {
    const TypeTable& t = TableOf(target, CachedTable(target));
    return id < t.slots.size() && t.slots[id].exact;
}

bool Messages::DeliverArgs(Component& target, MessageId id, std::span<const MessageArg> args) {
    const TypeTable& t = TableOf(target, CachedTable(target));
    if (id >= t.slots.size() || !t.slots[id].exact) return false;
    const Handler* h = t.slots[id].first;
    return h->callArgs(*h, target, args);
}

const std::vector<std::string>* Messages::ParameterTypes(const Component& target, MessageId id) {
    const TypeTable& t = TableOf(target, CachedTable(target));
    if (id >= t.slots.size() || !t.slots[id].exact) return nullptr;
    return &t.slots[id].first->parameterTypes;
}

std::string Messages::ArgKindName(const MessageArg& a) {
    switch (a.index()) {
        case 1: return "bool";
        case 2: return "int";
        case 3: return "float";
        case 4: return "string";
        case 5: return "Object";
        case 6: return "function";
        case 7: return "Vector2";
        default: return "null";
    }
}

bool Messages::Answers(const Component& target, std::string_view name) {
    MessageId id = Find(name);
    return id != kNoMessage && Answers(target, id);
}

}  // namespace engine
