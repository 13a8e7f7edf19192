/*
 * Converts object trees between a JSON description, a binary payload and live template objects,
 * with a flat list of NodeRecord as the common middle form. EncodeTemplateJson fills the list
 * through JsonEncoder and writes it out. ReadNodes rebuilds and checks the list from a payload;
 * DecodeTemplate then makes objects from it, while DescribeTemplate turns it into readable JSON.
 * All of them rely on the same order, in which a parent comes before its children, and on
 * component descriptions found in ComponentRegistry. Writing and reading must agree on every width
 * and on the order of values.
 */
#include "engine/assets/TemplateCodec.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets/ByteIO.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"

namespace engine {
namespace {

using nlohmann::json;

// Which alternative the value holds follows from the description's type. Asset references have two
// forms: names while encoding or describing, loaded objects when read with a context. WriteValue
// and FieldJson expect the names, and std::get throws if they are given the other form.
struct FieldRecord {
    const FieldDescription* description = nullptr;
    FieldValue value;
};
// The descriptions are borrowed from the registry, not owned, so they must outlive the records.
struct ComponentRecord {
    const ComponentDescription* description = nullptr;
    std::vector<FieldRecord> fields;
};
// One object of the flat list. The initial values stand for keys the JSON leaves out; the binary
// reader overwrites them, since a payload stores every one of these members.
struct NodeRecord {
    std::string name;
    std::string tag = "Untagged";
    std::int32_t layer = 0;
    bool active = true;
    // Index into the same list, smaller than the object's own index; -1 marks the root, which is
    // the first entry.
    std::int32_t parent = -1;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    std::vector<ComponentRecord> components;
};

// The object a path names among the stored objects, as Transform::Find
// walks the built hierarchy (the first child of each name); -1 for none.
std::int32_t ResolvePath(const std::vector<NodeRecord>& nodes, const std::vector<std::vector<std::int32_t>>& children,
                         std::string_view path) {
    // The search starts below the root, so a path does not include the root's own name. For
    // "Body/Arm" the first step is "Body" and from becomes 5; the second is "Arm" and from becomes
    // 9, past the length 8, which ends the loop.
    std::int32_t at = 0;
    for (std::size_t from = 0; from <= path.size() && at >= 0;) {
        // Without a further slash find returns npos, and min cuts that to the end of the path.
        std::size_t end = std::min(path.find('/', from), path.size());
        std::string_view step = path.substr(from, end - from);
        std::int32_t next = -1;
        for (std::int32_t child : children[static_cast<std::size_t>(at)])
            if (nodes[static_cast<std::size_t>(child)].name == step) {
                next = child;
                break;
            }
        at = next;
        from = end + 1;
    }
    return at;
}

// Every row of an object-record list must name an object of the template
// holding the declared kind: a list is refused whole rather than applied
// to some of its objects. Empty when all rows hold, else why not.
std::string CheckObjectRows(const std::vector<NodeRecord>& nodes) {
    // Child lists are built only when the first row list turns up, so templates without one skip
    // the work.
    std::vector<std::vector<std::int32_t>> children;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (const ComponentRecord& c : nodes[i].components)
            for (const FieldRecord& f : c.fields) {
                if (f.description->type != FieldType::ObjectRecordList) continue;
                if (children.empty()) {
                    children.resize(nodes.size());
                    // Starts at 1 because the root's parent is -1, which must not be used as an
                    // index.
                    for (std::size_t n = 1; n < nodes.size(); ++n)
                        children[static_cast<std::size_t>(nodes[n].parent)].push_back(static_cast<std::int32_t>(n));
                }
                const FieldDescription& d = *f.description;
                const auto& rows = std::get<ObjectRecordList>(f.value);
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    const std::string where = "object " + std::to_string(i) + " '" + nodes[i].name + "': field '" +
                                              c.description->typeName + "." + d.name + "' row " + std::to_string(r) + ": ";
                    if (rows[r].path.empty()) return where + "names no object";
                    const std::int32_t target = ResolvePath(nodes, children, rows[r].path);
                    if (target < 0) return where + "path '" + rows[r].path + "' names no object of the template";
                    // Every object has a GameObject and a Transform, and neither appears among the
                    // component records, so these two kinds hold for any target. Other kinds must
                    // match a component's registered name exactly.
                    bool holds = d.objectKind == "GameObject" || d.objectKind == "Transform";
                    for (const ComponentRecord& tc : nodes[static_cast<std::size_t>(target)].components)
                        holds = holds || tc.description->typeName == d.objectKind;
                    if (!holds) return where + "path '" + rows[r].path + "' names an object without a " + d.objectKind;
                }
            }
    return {};
}

std::string DeeperThanAllowed(std::uint32_t depth) {
    return "object at level " + std::to_string(depth) + ": a template holds at most " +
           std::to_string(kMaxTemplateDepth) + " levels of objects";
}

// ---------------------------------------------------------------- writing

class JsonEncoder {
public:
    // Keeps references to the lookup and to both result strings, so the caller's variables must
    // live as long as the encoder.
    JsonEncoder(const AssetLookup& assets, std::string& field, std::string& error)
        : assets_(assets), field_(field), error_(error) {}

    // Recursive, but never deeper than a template may be.
    bool Node(const json& n, const std::string& path, std::int32_t parent, std::uint32_t depth,
              std::vector<NodeRecord>& out) {
        // Appends one object and then its children, depth-first. The root is level 1. A failure
        // anywhere returns false through all levels, with field and error holding the first fault.
        if (depth > kMaxTemplateDepth) return Fail(path, DeeperThanAllowed(depth));
        if (!n.is_object()) return Fail(path, "must be an object");
        // Tested before the object is added, so the list can reach the limit but not pass it.
        if (out.size() >= kMaxTemplateNodes) return Fail(path, "too many objects in one template");
        NodeRecord r;
        r.parent = parent;
        // The name is required and must not be empty. A missing tag keeps "Untagged", and an empty
        // tag text is accepted as given.
        if (!Text(n, "name", path, r.name, true) || !Text(n, "tag", path, r.tag, false)) return false;
        if (auto it = n.find("layer"); it != n.end()) {
            if (!it->is_number_integer() || it->get<std::int64_t>() < 0 || it->get<std::int64_t>() > 31)
                return Fail(path + ".layer", "must be a layer number 0 to 31");
            r.layer = it->get<std::int32_t>();
        }
        if (auto it = n.find("active"); it != n.end()) {
            if (!it->is_boolean()) return Fail(path + ".active", "must be true or false");
            r.active = it->get<bool>();
        }
        // An absent position or scale leaves the record's initial value in place. Rotation is
        // given only as Euler angles and is stored as a quaternion.
        Vector3 euler;
        if (!Vec3(n, "position", path, r.position) || !Vec3(n, "euler", path, euler) || !Vec3(n, "scale", path, r.scale))
            return false;
        r.rotation = Quaternion::Euler(euler);
        if (auto it = n.find("components"); it != n.end()) {
            if (!it->is_array()) return Fail(path + ".components", "must be an array");
            if (it->size() > kMaxNodeComponents) return Fail(path + ".components", "too many components");
            for (std::size_t i = 0; i < it->size(); ++i) {
                ComponentRecord c;
                if (!Component((*it)[i], path + ".components[" + std::to_string(i) + "]", c)) return false;
                r.components.push_back(std::move(c));
            }
        }
        // A misspelt key would otherwise be dropped in silence; "postion" on the root is reported
        // as "root.postion". This runs before the children are visited.
        for (const auto& [key, value] : n.items()) {
            static const char* known[] = {"name", "tag", "layer", "active", "position", "euler", "scale", "components", "children"};
            bool ok = false;
            for (const char* k : known) ok = ok || key == k;
            if (!ok) return Fail(path + "." + key, "unknown key of a template object");
        }
        // The index is taken before the push and handed to the children. A reference to the stored
        // record would not do, because the recursion grows the vector and may move its elements.
        auto index = static_cast<std::int32_t>(out.size());
        out.push_back(std::move(r));
        // A root with children A and C, where A has a child B, is stored as root, A, B, C with
        // parents -1, 0, 1, 0. ReadNodes refuses a payload in which a parent does not come first.
        if (auto it = n.find("children"); it != n.end()) {
            if (!it->is_array()) return Fail(path + ".children", "must be an array");
            for (std::size_t i = 0; i < it->size(); ++i)
                if (!Node((*it)[i], path + ".children[" + std::to_string(i) + "]", index, depth + 1, out)) return false;
        }
        return true;
    }

    // Returns false so that a caller can record the fault and leave in one statement.
    bool Fail(const std::string& path, const std::string& why) {
        field_ = path;
        error_ = why;
        return false;
    }

private:
    // A missing optional key succeeds and leaves out unchanged. The length is counted in bytes,
    // and the limit is the same constant the reader passes when it reads names back.
    bool Text(const json& o, const char* key, const std::string& path, std::string& out, bool required) {
        auto it = o.find(key);
        if (it == o.end()) return !required || Fail(path + "." + key, "missing");
        if (!it->is_string()) return Fail(path + "." + key, "must be a text");
        out = it->get<std::string>();
        if (out.size() > kMaxNameLength) return Fail(path + "." + key, "longer than 1024 bytes");
        if (required && out.empty()) return Fail(path + "." + key, "must not be empty");
        return true;
    }

    // The caller provides room for n floats. Whole numbers count as numbers too. On failure some
    // of the array may already be written, so callers use it only after success.
    bool Floats(const json& v, std::size_t n, const std::string& path, float* out) {
        if (!v.is_array() || v.size() != n) return Fail(path, "must be " + std::to_string(n) + " numbers");
        for (std::size_t i = 0; i < n; ++i) {
            if (!v[i].is_number()) return Fail(path, "must be " + std::to_string(n) + " numbers");
            out[i] = v[i].get<float>();
        }
        return true;
    }

    // Reads into a local array first, so out changes only when all three numbers are good.
    bool Vec3(const json& o, const char* key, const std::string& path, Vector3& out) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        float f[3];
        if (!Floats(*it, 3, path + "." + key, f)) return false;
        out = {f[0], f[1], f[2]};
        return true;
    }

    // Looks up the component by its registered name, then takes each field through three checks:
    // its type in Value, its limits in CheckRange, and the description's own validate where there
    // is one. A component without "fields" is legal and is stored with none.
    bool Component(const json& c, const std::string& path, ComponentRecord& out) {
        if (!c.is_object()) return Fail(path, "must be an object");
        std::string type;
        if (!Text(c, "type", path, type, true)) return false;
        out.description = ComponentRegistry::Find(type);
        if (!out.description) return Fail(path + ".type", "unknown component '" + type + "'");
        auto fields = c.find("fields");
        if (fields == c.end()) return true;
        if (!fields->is_object()) return Fail(path + ".fields", "must be an object of name: value");
        if (fields->size() > kMaxComponentFields) return Fail(path + ".fields", "too many fields");
        // This JSON type keeps object keys sorted, so fields are stored, and later set, in order
        // of name and not in the order the description file lists them.
        for (auto it = fields->begin(); it != fields->end(); ++it) {
            std::string fpath = path + ".fields." + it.key();
            const FieldDescription* d = out.description->FindField(it.key());
            if (!d) return Fail(fpath, "unknown field '" + it.key() + "' of component '" + type + "'");
            FieldRecord r{d, {}};
            if (!Value(*d, it.value(), fpath, r.value)) return false;
            if (std::string why = d->CheckRange(r.value); !why.empty()) return Fail(fpath, why);
            // The check may point inside the value: its where text is added to the field's path.
            if (std::string where, why; d->validate && !d->validate(r.value, where, why)) return Fail(fpath + where, why);
            out.fields.push_back(std::move(r));
        }
        return true;
    }

    // Converts one JSON value to the alternative that WriteValue will ask for with std::get. A new
    // field type therefore needs matching cases here and in WriteValue, ReadValue and FieldJson.
    bool Value(const FieldDescription& d, const json& v, const std::string& path, FieldValue& out) {
        const std::string want = std::string("must be a value of type ") + std::string(FieldTypeName(d.type));
        float f[4] = {0, 0, 0, 0};
        switch (d.type) {
            case FieldType::Bool:
                if (!v.is_boolean()) return Fail(path, want);
                out = v.get<bool>();
                return true;
            case FieldType::Int:
                // Compared as 64-bit numbers before narrowing, so 2147483648 is refused and does
                // not wrap to a negative value.
                if (!v.is_number_integer() || v.get<std::int64_t>() < INT32_MIN || v.get<std::int64_t>() > INT32_MAX)
                    return Fail(path, want);
                out = v.get<std::int32_t>();
                return true;
            case FieldType::Float:
                if (!v.is_number()) return Fail(path, want);
                out = v.get<float>();
                return true;
            case FieldType::String:
                if (!v.is_string()) return Fail(path, want);
                out = v.get<std::string>();
                return true;
            case FieldType::Vector2:
                if (!Floats(v, 2, path, f)) return false;
                out = Vector2{f[0], f[1]};
                return true;
            case FieldType::Vector3:
                if (!Floats(v, 3, path, f)) return false;
                out = Vector3{f[0], f[1], f[2]};
                return true;
            case FieldType::Vector4:
                if (!Floats(v, 4, path, f)) return false;
                out = Vector4{f[0], f[1], f[2], f[3]};
                return true;
            case FieldType::Color:
                if (!Floats(v, 4, path, f)) return false;
                out = Color{f[0], f[1], f[2], f[3]};
                return true;
            case FieldType::Enum:
                // An enumeration may be given by name or by number; either way only the number is
                // kept.
                if (v.is_string()) {
                    const std::string name = v.get<std::string>();
                    const std::int32_t* e = d.EnumValue(name);
                    if (!e) {
                        // Built by appending: GCC's -O3 warns falsely on a
                        // literal joined to a temporary string.
                        std::string why(1, '\'');
                        why.append(name).append("' is not a value of this enumeration");
                        return Fail(path, why);
                    }
                    out = *e;
                    return true;
                }
                if (!v.is_number_integer() || !d.HasEnumValue(v.get<std::int32_t>()))
                    return Fail(path, "must be a declared value of this enumeration (name or number)");
                out = v.get<std::int32_t>();
                return true;
            case FieldType::AssetRef: {
                std::string name;
                if (!AssetName(d, v, path, name)) return false;
                out = std::move(name);  // written by name; resolved when read
                return true;
            }
            case FieldType::AssetRefList: {
                if (!v.is_array()) return Fail(path, "must be a list of names of assets of the bundle");
                if (v.size() > kMaxFieldRecords) return Fail(path, "too many assets");
                // Sized up front so that each name keeps its position in the list.
                std::vector<std::string> names(v.size());
                for (std::size_t i = 0; i < v.size(); ++i)
                    if (!AssetName(d, v[i], path + "[" + std::to_string(i) + "]", names[i])) return false;
                out = std::move(names);
                return true;
            }
            case FieldType::ObjectRecordList: return ObjectRows(d, v, path, out);
            case FieldType::FloatList: {
                if (!v.is_array()) return Fail(path, want);
                if (v.size() > kMaxFieldRecords) return Fail(path, "too many values");
                std::vector<float> list;
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (!v[i].is_number()) return Fail(path + "[" + std::to_string(i) + "]", "must be a number");
                    list.push_back(v[i].get<float>());
                }
                out = std::move(list);
                return true;
            }
            case FieldType::StringList: {
                if (!v.is_array()) return Fail(path, want);
                std::vector<std::string> list;
                for (const auto& s : v) {
                    if (!s.is_string()) return Fail(path, want);
                    list.push_back(s.get<std::string>());
                }
                out = std::move(list);
                return true;
            }
            case FieldType::RecordList:
            case FieldType::TextRecordList: return Records(d, v, path, out);
            // Only the form of the path is checked here. Whether it finds an object is seen in
            // DecodeTemplate, where a miss leaves the field empty with a warning; a row of an
            // object-record list is treated more strictly and refuses the template.
            case FieldType::ObjectRef: {
                // A path from the template's root; resolved when read.
                if (!v.is_string()) return Fail(path, "must be a path of objects from the template's root");
                std::string p = v.get<std::string>();
                if (std::string why = CheckObjectPath(p); !why.empty()) return Fail(path, "object path " + why);
                out = std::move(p);
                return true;
            }
        }
        // Reached for a type that has no case above.
        return Fail(path, want);
    }

    bool AssetName(const FieldDescription& d, const json& v, const std::string& path, std::string& name) {
        if (!v.is_string()) return Fail(path, "must name an asset of the bundle");
        name = v.get<std::string>();
        // An empty name means no asset and passes without a lookup; the reader turns it into a
        // null reference.
        if (name.empty()) return true;
        // Without a lookup function every non-empty name is refused. A field declared as Text also
        // accepts a Bytes asset of that name. The payload still records Text as the kind, so
        // FindAsset repeats the same fallback when reading.
        bool found = assets_ && (assets_(d.assetType, name) ||
                                 (d.assetType == AssetType::Text && assets_(AssetType::Bytes, name)));
        if (!found)
            return Fail(path, "names no " + std::string(AssetTypeName(d.assetType)) + " '" + name +
                                  "' listed before the template in the bundle");
        return true;
    }

    // [{"object": path, column: number, ...}, ...]; a column left out takes
    // its described default.
    // Whether each path names an object is checked once all objects exist.
    bool ObjectRows(const FieldDescription& d, const json& v, const std::string& path, FieldValue& out) {
        if (!v.is_array()) return Fail(path, "must be a list of rows");
        if (v.size() > kMaxFieldRecords) return Fail(path, "too many rows");
        ObjectRecordList rows;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = path + "[" + std::to_string(i) + "]";
            if (!v[i].is_object()) return Fail(at, "must be an object");
            ObjectRecord row;
            // Starting from the defaults means only the columns named in the row need to be
            // overwritten. With defaults 1 and 0 for two columns, a row that gives only the second
            // as 3 becomes 1, 3.
            row.values = d.columnDefaults;
            for (auto it = v[i].begin(); it != v[i].end(); ++it) {
                if (it.key() == "object") {
                    if (!it->is_string()) return Fail(at + ".object", "must be a path of objects from the template's root");
                    row.path = it->get<std::string>();
                    if (std::string why = CheckObjectPath(row.path); !why.empty())
                        return Fail(at + ".object", "object path " + why);
                    continue;
                }
                std::size_t col = 0;
                while (col < d.columns.size() && d.columns[col] != it.key()) ++col;
                if (col == d.columns.size()) return Fail(at + "." + it.key(), "unknown key of a row");
                // Tested after conversion to float, so a number such as 1e39, which is finite as a
                // double but not as a float, is refused as well.
                if (!it->is_number() || !std::isfinite(it->get<float>())) return Fail(at + "." + it.key(), "must be a number");
                row.values[col] = it->get<float>();
            }
            // Catches both a row without "object" and one whose path is an empty text.
            if (row.path.empty()) return Fail(at + ".object", "missing");
            rows.push_back(std::move(row));
        }
        out = std::move(rows);
        return true;
    }

    // [{"name": text, column: integer or text, ...}, ...]; a column left
    // out is 0 or empty.
    bool Records(const FieldDescription& d, const json& v, const std::string& path, FieldValue& out) {
        if (!v.is_array()) return Fail(path, "must be a list of records");
        if (v.size() > kMaxFieldRecords) return Fail(path, "too many records");
        RecordList list;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string at = path + "[" + std::to_string(i) + "]";
            const json& o = v[i];
            if (!o.is_object()) return Fail(at, "must be an object");
            NamedRecord rec;
            // Values and texts are laid out in the order of the described columns, whatever order
            // the keys have in the JSON.
            rec.values.assign(d.columns.size(), 0);
            rec.texts.assign(d.textColumns.size(), std::string());
            for (auto it = o.begin(); it != o.end(); ++it) {
                std::size_t text = 0;
                while (text < d.textColumns.size() && d.textColumns[text] != it.key()) ++text;
                // "name" is tested by itself because it is not a described column. When it
                // matches, text may be past the end of the list, so the line that picks the target
                // must not index texts in that case.
                if (it.key() == "name" || text < d.textColumns.size()) {
                    if (!it->is_string()) return Fail(at + "." + it.key(), "must be a text");
                    std::string& to = it.key() == "name" ? rec.name : rec.texts[text];
                    to = it->get<std::string>();
                    if (to.size() > kMaxNameLength) return Fail(at + "." + it.key(), "longer than 1024 bytes");
                    continue;
                }
                std::size_t col = 0;
                while (col < d.columns.size() && d.columns[col] != it.key()) ++col;
                if (col == d.columns.size()) return Fail(at + "." + it.key(), "unknown key of a record");
                // As for plain integers, the limits are tested before narrowing to 32 bits.
                if (!it->is_number_integer() || it->get<std::int64_t>() < INT32_MIN || it->get<std::int64_t>() > INT32_MAX)
                    return Fail(at + "." + it.key(), "must be a 32-bit integer");
                rec.values[col] = it->get<std::int32_t>();
            }
            list.push_back(std::move(rec));
        }
        out = std::move(list);
        return true;
    }

    const AssetLookup& assets_;
    std::string& field_;
    std::string& error_;
};

// The exact counterpart of ReadValue: a change of order or width here needs the same change there,
// and payloads written earlier would no longer read correctly. The value must hold the alternative
// that belongs to d.type, with asset references still as names.
void WriteValue(ByteWriter& w, const FieldDescription& d, const FieldValue& v) {
    switch (d.type) {
        case FieldType::Bool: w.U8(std::get<bool>(v) ? 1 : 0); break;
        case FieldType::Int:
        // Only the number of an enumeration value is stored, so giving a name a new number changes
        // the meaning of existing payloads.
        case FieldType::Enum: w.I32(std::get<std::int32_t>(v)); break;
        case FieldType::Float: w.F32(std::get<float>(v)); break;
        case FieldType::String: w.Str32(std::get<std::string>(v)); break;
        case FieldType::Vector2: {
            auto x = std::get<Vector2>(v);
            w.F32(x.x); w.F32(x.y);
            break;
        }
        case FieldType::Vector3: {
            auto x = std::get<Vector3>(v);
            w.F32(x.x); w.F32(x.y); w.F32(x.z);
            break;
        }
        case FieldType::Vector4: {
            auto x = std::get<Vector4>(v);
            w.F32(x.x); w.F32(x.y); w.F32(x.z); w.F32(x.w);
            break;
        }
        case FieldType::Color: {
            auto x = std::get<Color>(v);
            w.F32(x.r); w.F32(x.g); w.F32(x.b); w.F32(x.a);
            break;
        }
        // The asset kind goes before the name so the reader can refuse a field that is now
        // declared for another kind.
        case FieldType::AssetRef:
            w.U16(static_cast<std::uint16_t>(d.assetType));
            w.Str16(std::get<std::string>(v));
            break;
        case FieldType::StringList: {
            const auto& list = std::get<std::vector<std::string>>(v);
            w.U32(static_cast<std::uint32_t>(list.size()));
            for (const auto& s : list) w.Str32(s);
            break;
        }
        case FieldType::FloatList: {
            const auto& list = std::get<std::vector<float>>(v);
            w.U32(static_cast<std::uint32_t>(list.size()));
            for (float f : list) w.F32(f);
            break;
        }
        case FieldType::RecordList:
        case FieldType::TextRecordList: {
            // Column names travel with the rows, so a reader that knows more
            // (or fewer) columns still reads the ones it shares.
            const bool texts = d.type == FieldType::TextRecordList;
            // Both list types share one C++ type; text columns are written only for
            // TextRecordList. The row count comes before the column names, and the reader takes
            // them in that order.
            const auto& list = std::get<RecordList>(v);
            w.U32(static_cast<std::uint32_t>(list.size()));
            w.U16(static_cast<std::uint16_t>(d.columns.size()));
            for (const auto& c : d.columns) w.Str16(c);
            if (texts) {
                w.U16(static_cast<std::uint16_t>(d.textColumns.size()));
                for (const auto& c : d.textColumns) w.Str16(c);
            }
            for (const auto& rec : list) {
                w.Str16(rec.name);
                // Each row must write a number for every column named above, so a row with too few
                // values is filled up with 0. Otherwise the following rows would be read out of
                // step.
                for (std::size_t c = 0; c < d.columns.size(); ++c) w.I32(c < rec.values.size() ? rec.values[c] : 0);
                if (texts)
                    for (std::size_t c = 0; c < d.textColumns.size(); ++c)
                        w.Str16(c < rec.texts.size() ? rec.texts[c] : std::string());
            }
            break;
        }
        case FieldType::ObjectRef:
            // The kind travels with the path so a reader refuses a field
            // whose declared kind changed.
            w.Str16(d.objectKind);
            w.Str16(std::get<std::string>(v));
            break;
        case FieldType::AssetRefList: {
            const auto& names = std::get<std::vector<std::string>>(v);
            w.U16(static_cast<std::uint16_t>(d.assetType));
            w.U32(static_cast<std::uint32_t>(names.size()));
            for (const auto& n : names) w.Str16(n);
            break;
        }
        case FieldType::ObjectRecordList: {
            const auto& rows = std::get<ObjectRecordList>(v);
            w.Str16(d.objectKind);
            w.U32(static_cast<std::uint32_t>(rows.size()));
            w.U16(static_cast<std::uint16_t>(d.columns.size()));
            for (const auto& c : d.columns) w.Str16(c);
            for (const auto& row : rows) {
                w.Str16(row.path);
                // A short row is filled with the column's described default, where a named record
                // uses 0.
                for (std::size_t c = 0; c < d.columns.size(); ++c) w.F32(c < row.values.size() ? row.values[c] : d.columnDefaults[c]);
            }
            break;
        }
    }
}

// ---------------------------------------------------------------- reading

// Without a context (describing, not loading) an asset reference is kept as
// the name it stores.
// The loaded asset a reference names (null for an empty name); false when
// the bundle holds none of that kind and name.
bool FindAsset(const DecodeContext& ctx, const FieldDescription& d, AssetType type, const std::string& name,
               std::shared_ptr<Object>& out, std::string& error) {
    // Cleared first, so an empty name succeeds with a null asset.
    out = nullptr;
    if (name.empty()) return true;
    auto it = ctx.byName.find({type, name});
    // The same Text to Bytes fallback that AssetName applies when encoding.
    if (it == ctx.byName.end() && type == AssetType::Text) it = ctx.byName.find({AssetType::Bytes, name});
    if (it == ctx.byName.end())
        return error = "field '" + d.name + "': names unknown " + std::string(AssetTypeName(type)) + " '" + name + "'",
               false;
    out = it->second;
    return true;
}

// The stored column names of a record or row list, each mapped to the
// description's column of that name (`map`); `what` is "record" or "row".
bool ReadColumns(ByteReader& r, const FieldDescription& d, const std::vector<std::string>& known, const char* what,
                 std::vector<std::size_t>& map, std::string& error) {
    // Fills map so that the stored column c belongs at map[c] in a row. With described columns a,
    // b, c and stored columns c, a the map is 2, 0. A described column that is not stored does not
    // appear in the map and keeps the value the caller put in the row. When the payload ends early
    // this returns true, so callers must test r.ok().
    std::uint16_t cols = r.U16();
    for (std::uint16_t c = 0; c < cols && r.ok(); ++c) {
        std::string col = r.Str16(kMaxNameLength);
        std::size_t at = 0;
        while (at < known.size() && known[at] != col) ++at;
        // A stored column that the description lacks refuses the whole list, so removing or
        // renaming a described column breaks payloads that still store it.
        if (r.ok() && at == known.size())
            return error = "field '" + d.name + "': unknown " + what + " column '" + col + "'", false;
        // Two stored columns of one name would write to the same place in the row, and the later
        // would win.
        for (std::size_t seen : map)
            if (seen == at) return error = "field '" + d.name + "': " + what + " column '" + col + "' twice", false;
        map.push_back(at);
    }
    return true;
}

// False means the value was refused, with the reason in error. A payload that ends too early is
// not reported here: the function returns true, the reader remembers the failure, and ReadNodes
// reports it after its loops.
bool ReadValue(ByteReader& r, const FieldDescription& d, DecodeContext* ctx, FieldValue& out, std::string& error) {
    switch (d.type) {
        case FieldType::Bool: {
            auto b = r.U8();
            // The comma expression stores the message and then yields false; the same form is used
            // for the other refusals.
            if (b > 1) return error = "field '" + d.name + "': not a boolean", false;
            out = b == 1;
            return true;
        }
        case FieldType::Int: out = r.I32(); return true;
        case FieldType::Enum: {
            auto v = r.I32();
            // The ok() test comes first so that a truncated payload is not reported as a wrong
            // enumeration value.
            if (r.ok() && !d.HasEnumValue(v))
                return error = "field '" + d.name + "': " + std::to_string(v) + " is not a value of its enumeration", false;
            out = v;
            return true;
        }
        case FieldType::Float: out = r.F32(); return true;
        case FieldType::String: out = r.Str32(); return true;
        // The braces matter: they guarantee that the reads happen from left to right, so x is
        // taken before y. Ordinary call arguments have no such guarantee.
        case FieldType::Vector2: out = Vector2{r.F32(), r.F32()}; return true;
        case FieldType::Vector3: out = Vector3{r.F32(), r.F32(), r.F32()}; return true;
        case FieldType::Vector4: out = Vector4{r.F32(), r.F32(), r.F32(), r.F32()}; return true;
        case FieldType::Color: out = Color{r.F32(), r.F32(), r.F32(), r.F32()}; return true;
        case FieldType::AssetRef: {
            auto type = static_cast<AssetType>(r.U16());
            std::string name = r.Str16(kMaxNameLength);
            if (!r.ok()) return true;
            if (type != d.assetType) return error = "field '" + d.name + "': refers to the wrong kind of asset", false;
            // Describing has no loaded assets to look in, so the name itself becomes the value,
            // the form FieldJson expects.
            if (!ctx) {
                out = std::move(name);
                return true;
            }
            std::shared_ptr<Object> asset;
            if (!FindAsset(*ctx, d, type, name, asset, error)) return false;
            out = std::move(asset);
            return true;
        }
        case FieldType::FloatList: {
            std::uint32_t n = r.U32();
            if (!r.ok()) return true;
            // The count comes from the payload, so it is limited and compared with the bytes
            // available, 4 for each float, before the vector is allocated.
            if (n > kMaxFieldRecords) return error = "field '" + d.name + "': too many values", false;
            if (!r.CanHold(n, 4)) return true;
            std::vector<float> list(n);
            for (float& f : list) f = r.F32();
            out = std::move(list);
            return true;
        }
        case FieldType::StringList: {
            std::uint32_t n = r.U32();
            // Each text takes at least the 4 bytes of its length, even when it is empty.
            if (!r.CanHold(n, 4)) return true;
            std::vector<std::string> list;
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) list.push_back(r.Str32());
            out = std::move(list);
            return true;
        }
        case FieldType::RecordList:
        case FieldType::TextRecordList: {
            const bool texts = d.type == FieldType::TextRecordList;
            std::uint32_t n = r.U32();
            if (!r.ok()) return true;
            if (n > kMaxFieldRecords) return error = "field '" + d.name + "': too many records", false;
            std::vector<std::size_t> map, textMap;
            if (!ReadColumns(r, d, d.columns, "record", map, error)) return false;
            if (texts && r.ok() && !ReadColumns(r, d, d.textColumns, "record", textMap, error)) return false;
            // The smallest possible row: 2 bytes for the length of the name, 4 for each integer
            // column and 2 for the length of each text. Three integer columns and one text column
            // need at least 2 + 12 + 2 = 16 bytes a row.
            if (!r.ok() || !r.CanHold(n, 2 + 4ull * map.size() + 2ull * textMap.size())) return true;
            RecordList list;
            list.reserve(n);
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
                NamedRecord rec;
                rec.name = r.Str16(kMaxNameLength);
                // Described columns that the payload does not store stay 0 or empty; the stored
                // ones are placed through the map.
                rec.values.assign(d.columns.size(), 0);
                for (std::size_t c = 0; c < map.size(); ++c) rec.values[map[c]] = r.I32();
                if (texts) {
                    rec.texts.assign(d.textColumns.size(), std::string());
                    for (std::size_t c = 0; c < textMap.size(); ++c) rec.texts[textMap[c]] = r.Str16(kMaxNameLength);
                }
                list.push_back(std::move(rec));
            }
            out = std::move(list);
            return true;
        }
        case FieldType::ObjectRef: {
            std::string kind = r.Str16(kMaxNameLength);
            std::string path = r.Str16(kMaxObjectPathLength);
            if (!r.ok()) return true;
            // A component kind is compared by name, so an existing reference is refused when the
            // field's declared kind changes.
            if (kind != d.objectKind)
                return error = "field '" + d.name + "': refers to a " + kind + " where a " + d.objectKind + " is declared",
                       false;
            if (std::string why = CheckObjectPath(path); !why.empty())
                return error = "field '" + d.name + "': object path " + why, false;
            out = std::move(path);  // resolved once every object exists
            return true;
        }
        case FieldType::AssetRefList: {
            auto type = static_cast<AssetType>(r.U16());
            std::uint32_t n = r.U32();
            if (!r.ok()) return true;
            if (type != d.assetType) return error = "field '" + d.name + "': refers to the wrong kind of asset", false;
            if (n > kMaxFieldRecords) return error = "field '" + d.name + "': too many assets", false;
            if (!r.CanHold(n, 2)) return true;
            std::vector<std::string> names;
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) names.push_back(r.Str16(kMaxNameLength));
            if (!r.ok()) return true;
            if (!ctx) {
                out = std::move(names);
                return true;
            }
            // Runs parallel to the names: an empty name leaves a null entry and does not shift the
            // assets after it.
            AssetList assets(names.size());
            for (std::size_t i = 0; i < names.size(); ++i)
                if (!FindAsset(*ctx, d, type, names[i], assets[i], error)) return false;
            out = std::move(assets);
            return true;
        }
        case FieldType::ObjectRecordList: {
            std::string kind = r.Str16(kMaxNameLength);
            std::uint32_t n = r.U32();
            if (!r.ok()) return true;
            if (kind != d.objectKind)
                return error = "field '" + d.name + "': refers to a " + kind + " where a " + d.objectKind + " is declared",
                       false;
            if (n > kMaxFieldRecords) return error = "field '" + d.name + "': too many rows", false;
            std::vector<std::size_t> map;
            if (!ReadColumns(r, d, d.columns, "row", map, error)) return false;
            if (!r.ok() || !r.CanHold(n, 2 + 4ull * map.size())) return true;
            ObjectRecordList rows;
            rows.reserve(n);
            for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
                ObjectRecord row;
                row.path = r.Str16(kMaxObjectPathLength);
                // Columns missing from the payload take today's described defaults, not the
                // defaults in force when the template was written.
                row.values = d.columnDefaults;
                for (std::size_t c = 0; c < map.size(); ++c) row.values[map[c]] = r.F32();
                // Leaves before the checks below, which would otherwise blame a half-read row for
                // a bad path.
                if (!r.ok()) break;
                const std::string at = "field '" + d.name + "' row " + std::to_string(i) + ": ";
                if (std::string why = CheckObjectPath(row.path); !why.empty()) return error = at + "object path " + why, false;
                // Covers the whole row, including values that came from the defaults.
                for (float x : row.values)
                    if (!std::isfinite(x)) return error = at + "a column is not a finite number", false;
                rows.push_back(std::move(row));
            }
            out = std::move(rows);
            return true;
        }
    }
    return error = "field '" + d.name + "': unknown type", false;
}

// Reads and checks every object of a template; nothing is made.
bool ReadNodes(const BundleEntryView& entry, DecodeContext* ctx, std::vector<NodeRecord>& nodes, std::string& error) {
    ByteReader r(entry.payload);
    std::uint32_t count = r.U32();
    // The sum is the smallest size of one object: two name lengths of 2 bytes, layer 4, active
    // flag 1, parent 4, ten floats 40 and component count 2, together 55. A count the payload
    // cannot hold is thus refused before the lists are allocated; 5500 bytes after the count allow
    // at most 100 objects.
    if (count == 0 || count > kMaxTemplateNodes || !r.CanHold(count, 4 + 4 + 1 + 4 + 40 + 2)) {
        error = "template object count out of bounds";
        return false;
    }
    nodes.assign(count, NodeRecord());
    std::vector<std::uint32_t> depth(count, 1);  // the root is level 1
    for (std::uint32_t i = 0; i < count; ++i) {
        NodeRecord& n = nodes[i];
        n.name = r.Str16(kMaxNameLength);
        n.tag = r.Str16(kMaxNameLength);
        n.layer = r.I32();
        auto active = r.U8();
        n.parent = r.I32();
        n.position = {r.F32(), r.F32(), r.F32()};
        n.rotation = {r.F32(), r.F32(), r.F32(), r.F32()};
        n.scale = {r.F32(), r.F32(), r.F32()};
        std::uint16_t comps = r.U16();
        // A truncated payload leaves the loop without a message; the test after the loop supplies
        // it.
        if (!r.ok()) break;
        std::string where = "object " + std::to_string(i) + " '" + n.name + "': ";
        if (n.layer < 0 || n.layer > 31 || active > 1) return error = where + "layer or active flag out of range", false;
        n.active = active == 1;
        // Exactly the first object is a root, and every other parent has a smaller index: object 3
        // may have parent 0, 1 or 2. This rules out cycles and lets the depth check, the child
        // lists and DecodeTemplate use the parent's entry without further tests.
        if ((i == 0) != (n.parent == -1) || n.parent >= static_cast<std::int32_t>(i) || n.parent < -1)
            return error = where + "parent index out of order", false;
        // The assignment inside the condition records this object's level for its own children:
        // the root is 1, its child 2. The parent's level is already known because parents come
        // first.
        if (n.parent >= 0 && (depth[i] = depth[static_cast<std::size_t>(n.parent)] + 1) > kMaxTemplateDepth)
            return error = where + DeeperThanAllowed(depth[i]), false;
        if (comps > kMaxNodeComponents) return error = where + "too many components", false;
        for (std::uint16_t c = 0; c < comps && r.ok(); ++c) {
            ComponentRecord rec;
            std::string type = r.Str16(kMaxNameLength);
            std::uint16_t fields = r.U16();
            if (!r.ok()) break;
            rec.description = ComponentRegistry::Find(type);
            if (!rec.description) return error = where + "unknown component '" + type + "'", false;
            if (fields > kMaxComponentFields) return error = where + "too many fields", false;
            for (std::uint16_t f = 0; f < fields && r.ok(); ++f) {
                std::string fname = r.Str16(kMaxNameLength);
                auto ftype = r.U8();
                if (!r.ok()) break;
                const FieldDescription* d = rec.description->FindField(fname);
                if (!d) return error = where + "unknown field '" + fname + "' of component '" + type + "'", false;
                // Checked before the value is read, since the type decides how many bytes follow
                // and what they mean.
                if (ftype != static_cast<std::uint8_t>(d->type))
                    return error = where + "field '" + fname + "' of component '" + type + "' has the wrong type", false;
                FieldRecord fr{d, {}};
                std::string why;
                if (!ReadValue(r, *d, ctx, fr.value, why)) return error = where + why, false;
                // The limits are tested again on reading, so a payload packed under wider limits
                // is refused under the present ones.
                if (std::string range = d->CheckRange(fr.value); !range.empty())
                    return error = where + "field '" + fname + "' of component '" + type + "': " + range, false;
                // A check of an asset reference is written for the loaded
                // asset, which describing does not have.
                const bool checkable = ctx || (d->type != FieldType::AssetRef && d->type != FieldType::AssetRefList);
                if (std::string at, bad; r.ok() && checkable && d->validate && !d->validate(fr.value, at, bad))
                    return error = where + "field '" + fname + at + "' of component '" + type + "': " + bad, false;
                rec.fields.push_back(std::move(fr));
            }
            n.components.push_back(std::move(rec));
        }
    }
    // Covers both faults: bytes left over after the last object, and a reader that failed on the
    // way. r.ok() tells them apart for the message.
    if (!r.AtEnd()) {
        error = r.ok() ? "template payload has trailing bytes" : "template payload past the end";
        return false;
    }
    // Has to wait until all objects are read, because a row may name an object stored later.
    error = CheckObjectRows(nodes);
    return error.empty();
}

}  // namespace

// Leaves out untouched unless everything succeeds. The path of a fault begins with "root", which
// EncodeSceneJson relies on when it rewrites the path for a scene.
bool EncodeTemplateJson(const json& description, const AssetLookup& assets, std::vector<std::uint8_t>& out,
                        std::string& field, std::string& error) {
    field.clear();
    JsonEncoder enc(assets, field, error);
    auto root = description.find("root");
    if (!description.is_object() || root == description.end()) return enc.Fail("root", "missing template object");
    std::vector<NodeRecord> nodes;
    if (!enc.Node(*root, "root", -1, 1, nodes)) return false;
    // The reported path is just "root"; the message itself names the object, field and row.
    if (std::string why = CheckObjectRows(nodes); !why.empty()) return enc.Fail("root", why);
    ByteWriter w;
    // ReadNodes takes these values in the same order. Names of components and fields are stored as
    // text, and each field carries its type byte before the value.
    w.U32(static_cast<std::uint32_t>(nodes.size()));
    for (const auto& n : nodes) {
        w.Str16(n.name);
        w.Str16(n.tag);
        w.I32(n.layer);
        w.U8(n.active ? 1 : 0);
        w.I32(n.parent);
        w.F32(n.position.x); w.F32(n.position.y); w.F32(n.position.z);
        w.F32(n.rotation.x); w.F32(n.rotation.y); w.F32(n.rotation.z); w.F32(n.rotation.w);
        w.F32(n.scale.x); w.F32(n.scale.y); w.F32(n.scale.z);
        w.U16(static_cast<std::uint16_t>(n.components.size()));
        for (const auto& c : n.components) {
            w.Str16(c.description->typeName);
            w.U16(static_cast<std::uint16_t>(c.fields.size()));
            for (const auto& f : c.fields) {
                w.Str16(f.description->name);
                w.U8(static_cast<std::uint8_t>(f.description->type));
                WriteValue(w, *f.description, f.value);
            }
        }
    }
    out = std::move(w.bytes());
    return true;
}

// Works in passes: make every object with its plain fields, then fill in references between
// objects, then switch off the inactive ones. References have to wait because a path may lead to
// an object made later in the list.
std::shared_ptr<Object> DecodeTemplate(const BundleEntryView& entry, DecodeContext& ctx, std::string& error) {
    // Everything is read and checked before the first object is made.
    std::vector<NodeRecord> nodes;
    if (!ReadNodes(entry, &ctx, nodes, error)) return nullptr;
    const auto count = static_cast<std::uint32_t>(nodes.size());
    std::vector<GameObject*> made(count, nullptr);
    // Points into the node list and at components already handed over, so the list must not change
    // until both reference loops are done. Moving the smart pointer into AddComponent passes on
    // ownership but leaves the component at the same address.
    struct PendingRef {
        std::uint32_t node;
        Component* component;
        const ComponentDescription* type;
        const FieldRecord* field;
    };
    std::vector<PendingRef> pending, rows;
    for (std::uint32_t i = 0; i < count; ++i) {
        const NodeRecord& n = nodes[i];
        GameObject* go = GameObject::CreateTemplate(n.name);
        made[i] = go;
        // The parent's index is smaller, so it has already been made. The local position, rotation
        // and scale are set after this call and therefore stand as stored.
        if (n.parent >= 0) go->transform()->SetParent(made[static_cast<std::size_t>(n.parent)]->transform(), false);
        go->set_tag(n.tag);
        go->set_layer(n.layer);
        go->transform()->set_localPosition(n.position);
        go->transform()->set_localRotation(n.rotation);
        go->transform()->set_localScale(n.scale);
        for (const auto& c : n.components) {
            auto component = c.description->Create();
            for (const auto& f : c.fields) {
                if (f.description->type == FieldType::ObjectRef) {
                    // An empty path is no reference: the field is not set and gives no warning. An
                    // empty row list, by contrast, is still queued and set.
                    if (!std::get<std::string>(f.value).empty()) pending.push_back({i, component.get(), c.description, &f});
                    continue;
                }
                if (f.description->type == FieldType::ObjectRecordList) {
                    rows.push_back({i, component.get(), c.description, &f});
                    continue;
                }
                // Fields are set before the component is attached, so AddComponent receives it
                // with its plain values and assets in place. References to other objects are still
                // unset at that moment.
                f.description->set(*component, f.value);
            }
            go->AddComponent(std::move(component), c.description->callbacks);
        }
    }
    // A reference that finds nothing is left empty: the template still
    // loads, and the warning says which part of it to mend.
    for (const PendingRef& p : pending) {
        const std::string& path = std::get<std::string>(p.field->value);
        const FieldDescription& d = *p.field->description;
        // Paths are followed from the template's root, not from the object that holds the field.
        Transform* t = made[0]->transform()->Find(path);
        Object* target = t && d.findObject ? d.findObject(*t->gameObject()) : nullptr;
        if (!target) {
            Debug::LogWarning("template '" + entry.name + "': object '" + nodes[p.node].name + "' field '" +
                              p.type->typeName + "." + d.name + "': path '" + path + "' names " +
                              (t ? "an object without a " + d.objectKind : std::string("no object")) +
                              "; left empty");
            continue;
        }
        // Locking the weak pointer shares the existing ownership; a new shared_ptr made from the
        // raw pointer would become a second owner and delete the object twice.
        d.set(*p.component, FieldValue(target->weak_from_this().lock()));
    }
    // Every row was checked to name an object holding its kind.
    for (const PendingRef& p : rows) {
        const FieldDescription& d = *p.field->description;
        // Works on a copy, because the record is const and keeps the paths as they were read.
        ObjectRecordList resolved = std::get<ObjectRecordList>(p.field->value);
        for (ObjectRecord& row : resolved) {
            Transform* t = made[0]->transform()->Find(row.path);
            Object* target = t && d.findObject ? d.findObject(*t->gameObject()) : nullptr;
            if (target) row.object = target->weak_from_this().lock();
        }
        d.set(*p.component, FieldValue(std::move(resolved)));
    }
    // Comes last, so objects are switched off only when hierarchy, components and references are
    // complete.
    for (std::uint32_t i = 0; i < count; ++i)
        if (!nodes[i].active) made[i]->SetActive(false);
    return made[0]->weak_from_this().lock();
}

namespace {

using nlohmann::ordered_json;

// Gives the JSON form of a value read without a context. Asset references must still be names
// here; a loaded asset would make std::get throw.
ordered_json FieldJson(const FieldDescription& d, const FieldValue& v) {
    auto floats = [](std::initializer_list<float> list) { return ordered_json(std::vector<float>(list)); };
    switch (d.type) {
        case FieldType::Bool: return std::get<bool>(v);
        case FieldType::Int: return std::get<std::int32_t>(v);
        case FieldType::Float: return std::get<float>(v);
        case FieldType::String:
        case FieldType::AssetRef:
        case FieldType::ObjectRef: return std::get<std::string>(v);
        case FieldType::Vector2: {
            const auto& x = std::get<Vector2>(v);
            return floats({x.x, x.y});
        }
        case FieldType::Vector3: {
            const auto& x = std::get<Vector3>(v);
            return floats({x.x, x.y, x.z});
        }
        case FieldType::Vector4: {
            const auto& x = std::get<Vector4>(v);
            return floats({x.x, x.y, x.z, x.w});
        }
        case FieldType::Color: {
            const auto& x = std::get<Color>(v);
            return floats({x.r, x.g, x.b, x.a});
        }
        case FieldType::Enum: {
            const auto n = std::get<std::int32_t>(v);
            // Shows the first name that has this number; a number without a name is shown as it
            // is.
            for (const auto& [name, value] : d.enumValues)
                if (value == n) return name;
            return n;
        }
        case FieldType::StringList:
        case FieldType::AssetRefList: return std::get<std::vector<std::string>>(v);
        case FieldType::FloatList: return std::get<std::vector<float>>(v);
        case FieldType::ObjectRecordList: {
            ordered_json rows = ordered_json::array();
            for (const ObjectRecord& rec : std::get<ObjectRecordList>(v)) {
                ordered_json row = {{"object", rec.path}};
                // Stops at the shorter of the two lists, so a row never reads past its values. The
                // JSON type keeps insertion order, so columns appear as described.
                for (std::size_t c = 0; c < d.columns.size() && c < rec.values.size(); ++c) row[d.columns[c]] = rec.values[c];
                rows.push_back(std::move(row));
            }
            return rows;
        }
        case FieldType::RecordList:
        case FieldType::TextRecordList: {
            ordered_json rows = ordered_json::array();
            for (const NamedRecord& rec : std::get<RecordList>(v)) {
                ordered_json row = {{"name", rec.name}};
                for (std::size_t c = 0; c < d.columns.size() && c < rec.values.size(); ++c) row[d.columns[c]] = rec.values[c];
                for (std::size_t c = 0; c < d.textColumns.size() && c < rec.texts.size(); ++c)
                    row[d.textColumns[c]] = rec.texts[c];
                rows.push_back(std::move(row));
            }
            return rows;
        }
    }
    return nullptr;
}

// Describes one object by itself, with an empty "children" list that NestNodes fills afterwards.
// Only stored fields are shown, so a field the template leaves out does not appear with a default.
ordered_json NodeJson(const NodeRecord& n) {
    ordered_json components = ordered_json::array();
    for (const ComponentRecord& c : n.components) {
        ordered_json fields = ordered_json::object();
        for (const FieldRecord& f : c.fields) fields[f.description->name] = FieldJson(*f.description, f.value);
        components.push_back({{"type", c.description->typeName}, {"fields", std::move(fields)}});
    }
    // A braced list made up only of pairs that begin with a text becomes a JSON object, while the
    // plain numbers become arrays. Rotation is shown as the stored quaternion; Node accepts only
    // "euler" and refuses the key "rotation", so this output cannot be fed back to the encoder
    // unchanged.
    return {{"name", n.name},
            {"tag", n.tag},
            {"layer", n.layer},
            {"active", n.active},
            {"position", {n.position.x, n.position.y, n.position.z}},
            {"rotation", {n.rotation.x, n.rotation.y, n.rotation.z, n.rotation.w}},
            {"scale", {n.scale.x, n.scale.y, n.scale.z}},
            {"components", std::move(components)},
            {"children", ordered_json::array()}};
}

// Each object into its parent's "children", depth-first as stored. Parents
// come before their children, so walking back from the last object puts
// every subtree in place before its parent is moved; the depth limit keeps
// the nesting far from what a JSON writer can take.
ordered_json NestNodes(const std::vector<NodeRecord>& nodes) {
    std::vector<ordered_json> made;
    made.reserve(nodes.size());
    for (const NodeRecord& n : nodes) made.push_back(NodeJson(n));
    std::vector<std::vector<std::size_t>> children(nodes.size());
    for (std::size_t i = 1; i < nodes.size(); ++i) children[static_cast<std::size_t>(nodes[i].parent)].push_back(i);
    // The loop form counts an unsigned index down to 0 without wrapping. For root, A, B, C with
    // parents -1, 0, 1, 0, step 1 moves B into A, and step 0 moves A, with B already inside, and
    // then C into the root.
    for (std::size_t i = nodes.size(); i-- > 0;)
        for (std::size_t child : children[i]) made[i]["children"].push_back(std::move(made[child]));
    // Moved explicitly, since an element of a local vector would otherwise be copied with its
    // whole tree.
    return std::move(made[0]);
}

}  // namespace

// The null context lets a payload be described without the assets it names, but its components
// must still be registered and its values pass the range checks. On failure out is left as it was.
bool DescribeTemplate(const BundleEntryView& entry, ordered_json& out, std::string& error) {
    std::vector<NodeRecord> nodes;
    if (!ReadNodes(entry, nullptr, nodes, error)) return false;
    out = NestNodes(nodes);
    return true;
}

}  // namespace engine
