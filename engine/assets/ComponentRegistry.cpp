/*
 * Keeps one table of component descriptions, keyed by type name, and applies them to live
 * components. Register fills it, along with a smaller index from typeid name to type name for
 * types that hold object references; registering such a type also installs RemapObjectFields as
 * the copy hook of GameObject. For a copied component, that hook finds the description through
 * both maps and rewrites references with the field's own get and set. The path and range checks
 * answer with an empty string for success, and the pointer lookups with null when nothing matches.
 */
#include "engine/assets/ComponentRegistry.h"

#include <cmath>
#include <sstream>

#include <map>
#include <typeinfo>

namespace engine {
namespace {
struct Registered {
    ComponentDescription description;
    std::string typeId;  // typeid name of what `make` makes
};
// Built on first use, so it is ready even when Register runs during static initialisation. Map
// nodes don't move, so a description pointer from Find survives later registrations; registering
// the same name again overwrites the description behind it, which invalidates pointers to its
// fields.
std::map<std::string, Registered, std::less<>>& Types() {
    static std::map<std::string, Registered, std::less<>> t;
    return t;
}
// typeid name -> type name, for the types with object-reference fields:
// only those need work when a copy is made.
std::map<std::string, std::string, std::less<>>& TypesWithObjectRefs() {
    static std::map<std::string, std::string, std::less<>> t;
    return t;
}

// A copied component's object references still point into the original;
// those inside the copied hierarchy move to their copies, others stay.
void RemapObjectFields(Component& copy, const CopyMap& map) {
    auto& refs = TypesWithObjectRefs();
    if (refs.empty()) return;
    // typeid gives the copy's exact class, so a subclass is not matched through the description of
    // its base.
    auto named = refs.find(std::string_view(typeid(copy).name()));
    if (named == refs.end()) return;
    auto it = Types().find(named->second);
    if (it == Types().end()) return;
    for (const auto& f : it->second.description.fields) {
        if (!f.get || !f.set) continue;
        if (f.type == FieldType::ObjectRecordList) {
            // get returns a converted list, not the member itself, so rows are edited in this
            // local and the whole list is written back.
            ObjectRecordList rows = std::get<ObjectRecordList>(f.get(copy));
            for (ObjectRecord& row : rows) {
                auto to = row.object ? map.find(row.object.get()) : map.end();
                // The map yields a plain pointer; weak_from_this recovers an owner that shares the
                // existing reference count.
                if (to != map.end()) row.object = to->second->weak_from_this().lock();
            }
            f.set(copy, FieldValue(std::move(rows)));
            continue;
        }
        if (f.type != FieldType::ObjectRef) continue;
        FieldValue v = f.get(copy);
        const auto* target = std::get_if<std::shared_ptr<Object>>(&v);
        if (!target || !*target) continue;
        auto to = map.find(target->get());
        if (to == map.end()) continue;
        f.set(copy, FieldValue(to->second->weak_from_this().lock()));
    }
}
}  // namespace

std::string_view FieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::Bool: return "bool";
        case FieldType::Int: return "int";
        case FieldType::Float: return "float";
        case FieldType::String: return "string";
        case FieldType::Vector2: return "vector2";
        case FieldType::Vector3: return "vector3";
        case FieldType::Vector4: return "vector4";
        case FieldType::Color: return "color";
        case FieldType::Enum: return "enum";
        case FieldType::AssetRef: return "asset";
        case FieldType::StringList: return "string list";
        case FieldType::RecordList: return "record list";
        case FieldType::TextRecordList: return "text record list";
        case FieldType::ObjectRef: return "object reference";
        case FieldType::AssetRefList: return "asset list";
        case FieldType::ObjectRecordList: return "object record list";
        case FieldType::FloatList: return "float list";
    }
    // Reached for a number outside the enumerators, such as 17 cast to FieldType.
    return "unknown";
}

std::string CheckObjectPath(std::string_view path) {
    if (path.size() > kMaxObjectPathLength) return "longer than " + std::to_string(kMaxObjectPathLength) + " bytes";
    if (path.find('\0') != std::string_view::npos) return "holds a NUL byte";
    // Empty is valid and means no reference.
    if (path.empty()) return {};
    if (path.front() == '/') return "must be relative to the template's root, not start with '/'";
    // The bound is <= so that a trailing slash is caught: for "a/b/" the steps "a" and "b" leave
    // at = 4, equal to the size, and the last step is empty. "a/b" ends with at = 4 past its size
    // of 3 and passes.
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        std::string_view step = path.substr(at, end - at);
        if (step.empty()) return "has an empty step";
        if (step == "." || step == "..") return "must not hold '" + std::string(step) + "' steps";
        at = end + 1;
    }
    return {};
}

std::string FieldDescription::CheckRange(const FieldValue& value) const {
    if (!ranged) return {};
    auto check = [this](double v) -> std::string {
        // NaN compares false against both bounds, so it needs the isfinite test to be refused.
        if (!std::isfinite(v) || v < minValue || v > maxValue) {
            std::ostringstream os;
            os << v << " is outside " << minValue << ".." << maxValue;
            return os.str();
        }
        return {};
    };
    std::string why;
    // Value kinds without a branch here, such as strings and record lists, pass even when the
    // field is ranged. For vectors and colours the first bad component is reported without saying
    // which one it is.
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::int32_t> || std::is_same_v<V, float>) {
                why = check(static_cast<double>(v));
            } else if constexpr (std::is_same_v<V, Vector2>) {
                for (float c : {v.x, v.y})
                    if (why.empty()) why = check(c);
            } else if constexpr (std::is_same_v<V, Vector3>) {
                for (float c : {v.x, v.y, v.z})
                    if (why.empty()) why = check(c);
            } else if constexpr (std::is_same_v<V, Vector4>) {
                for (float c : {v.x, v.y, v.z, v.w})
                    if (why.empty()) why = check(c);
            } else if constexpr (std::is_same_v<V, Color>) {
                for (float c : {v.r, v.g, v.b, v.a})
                    if (why.empty()) why = check(c);
            } else if constexpr (std::is_same_v<V, std::vector<float>>) {
                // Stops at the first bad element and puts its index in front: {0.5, 2} held to
                // 0..1 gives "[1] 2 is outside 0..1".
                for (std::size_t i = 0; i < v.size() && why.empty(); ++i)
                    if (std::string bad = check(v[i]); !bad.empty()) {
                        // Built aside and swapped in: GCC's -O3 warns
                        // falsely on literals joined to strings here.
                        std::string at(1, '[');
                        at.append(std::to_string(i)).append("] ").append(bad);
                        why.swap(at);
                    }
            }
        },
        value);
    return why;
}

// Returns a pointer so that a declared value of 0 differs from an unknown name. It points into
// enumValues and lasts only as long as that list is unchanged.
const std::int32_t* FieldDescription::EnumValue(std::string_view valueName) const {
    for (const auto& [n, v] : enumValues)
        if (n == valueName) return &v;
    return nullptr;
}

bool FieldDescription::HasEnumValue(std::int32_t value) const {
    for (const auto& e : enumValues)
        if (e.second == value) return true;
    return false;
}

const FieldDescription* ComponentDescription::FindField(std::string_view name) const {
    for (const auto& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

std::shared_ptr<Component> ComponentDescription::Create() const {
    auto c = make ? make() : nullptr;
    if (!c) return nullptr;
    // Defaults go through the same setters as loaded values, in field order, and replace whatever
    // the constructor left in those members.
    for (const auto& f : fields)
        if (f.set) f.set(*c, f.defaultValue);
    return c;
}

void ComponentRegistry::Register(ComponentDescription description) {
    std::string typeId;
    // A throwaway instance is made just to learn its dynamic type, so each registration runs the
    // component's constructor once. Without a sample, typeId stays empty and FindFor can't match
    // the entry.
    if (description.make)
        if (auto sample = description.make()) {
            const Component& c = *sample;
            typeId = typeid(c).name();
        }
    std::string key = description.typeName;
    bool hasRefs = false;
    for (const auto& f : description.fields)
        hasRefs = hasRefs || f.type == FieldType::ObjectRef || f.type == FieldType::ObjectRecordList;
    // Drops what an earlier registration of this name left in the index, since the new description
    // may make another class or have no object references.
    for (auto it = TypesWithObjectRefs().begin(); it != TypesWithObjectRefs().end();)
        it = it->second == key ? TypesWithObjectRefs().erase(it) : std::next(it);
    if (hasRefs && !typeId.empty()) {
        TypesWithObjectRefs()[typeId] = key;
        GameObject::SetCopyRemap(&RemapObjectFields);
    }
    // Must come last: the moves empty description and typeId, which the steps above still read.
    Types()[key] = Registered{std::move(description), std::move(typeId)};
}

const ComponentDescription* ComponentRegistry::Find(std::string_view typeName) {
    auto it = Types().find(typeName);
    return it == Types().end() ? nullptr : &it->second.description;
}

// Scans by exact class, so an unregistered subclass gives null. If two names describe one class,
// the alphabetically first is returned.
const ComponentDescription* ComponentRegistry::FindFor(const Component& component) {
    const char* id = typeid(component).name();
    for (const auto& [name, r] : Types())
        if (r.typeId == id) return &r.description;
    return nullptr;
}

// Names come out in the map's sorted order, not in order of registration.
std::vector<std::string> ComponentRegistry::TypeNames() {
    std::vector<std::string> out;
    for (const auto& [name, r] : Types()) out.push_back(name);
    return out;
}

}  // namespace engine
