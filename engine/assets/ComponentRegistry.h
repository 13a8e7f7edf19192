#pragma once
// Field descriptions of components, written once per component type: each
// field's type, name and default. The bundle tool checks and encodes
// template fields with them, the bundle reader checks and applies them, and
// a component made for a template starts from the described defaults, so
// all three agree by construction. Enumerations are stored by their
// numeric values.
//
//   ComponentRegistry::Register(
//       Describe<UISprite>("UISprite")
//           .Field("depth", &UISprite::depth, 0)
//           .Enum("type", &UISprite::type, UISprite::Type::Simple,
//                 {{"Simple", UISprite::Type::Simple}, {"Sliced", UISprite::Type::Sliced}})
//           .AssetField("atlasTexture", &UISprite::atlasTexture));
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/assets/AnimationClip.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/Font.h"
#include "engine/assets/FrameInfo.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/skeletal/SkeletonData.h"

namespace engine {

// Codes stored in bundles; they never change meaning.
enum class FieldType : std::uint8_t {
    Bool = 0,
    Int = 1,
    Float = 2,
    String = 3,
    Vector2 = 4,
    Vector3 = 5,
    Vector4 = 6,
    Color = 7,
    Enum = 8,
    AssetRef = 9,
    StringList = 10,
    RecordList = 11,
    TextRecordList = 12,  // a record list whose rows also carry text columns
    ObjectRef = 13,
    AssetRefList = 14,      // a list of asset references of one kind
    ObjectRecordList = 15,  // rows of an object of the template and number columns
    FloatList = 16,
};

// Object references inside one template: a path of object names from the
// template's root ("Window/Bar/Thumb"; empty = none), resolved once every
// object of the template exists.
inline constexpr std::size_t kMaxObjectPathLength = 4096;
// Empty when `path` may be stored, else why not (absolute, "." or ".."
// steps, empty steps, NUL bytes, too long).
std::string CheckObjectPath(std::string_view path);

// One row of a record-list field: a name and the integer columns the field
// describes, in the description's column order (and, for a text record
// list, its text columns).
struct NamedRecord {
    NamedRecord() = default;
    NamedRecord(std::string n, std::vector<std::int32_t> v, std::vector<std::string> t = {})
        : name(std::move(n)), values(std::move(v)), texts(std::move(t)) {}
    std::string name;
    std::vector<std::int32_t> values;
    std::vector<std::string> texts;
    bool operator==(const NamedRecord&) const = default;
};
using RecordList = std::vector<NamedRecord>;

// One row of an object-record list: an object of the same template (its
// path as stored, the object once resolved) and the number columns the
// field describes, in the description's column order.
struct ObjectRecord {
    std::string path;
    std::shared_ptr<Object> object;
    std::vector<float> values;
    bool operator==(const ObjectRecord&) const = default;
};
using ObjectRecordList = std::vector<ObjectRecord>;
using AssetList = std::vector<std::shared_ptr<Object>>;

std::string_view FieldTypeName(FieldType type);

using FieldValue = std::variant<bool, std::int32_t, float, std::string, Vector2, Vector3, Vector4, Color,
                                std::vector<std::string>, std::shared_ptr<Object>, RecordList, AssetList,
                                ObjectRecordList, std::vector<float>>;

struct FieldDescription {
    std::string name;
    FieldType type = FieldType::Int;
    FieldValue defaultValue;
    AssetType assetType = AssetType::Bytes;  // AssetRef, AssetRefList: the kind it refers to
    std::vector<std::pair<std::string, std::int32_t>> enumValues;
    // RecordList: the names of the integer columns after the name;
    // TextRecordList also the names of the text columns after those;
    // ObjectRecordList the names of the number columns after the object.
    std::vector<std::string> columns;
    std::vector<std::string> textColumns;
    // ObjectRecordList: what each number column reads as when left out.
    std::vector<float> columnDefaults;
    // ObjectRef, ObjectRecordList: the component kind the path must hold ("GameObject" for
    // the object itself) and the lookup of it on a resolved object.
    std::string objectKind;
    std::function<Object*(GameObject&)> findObject;
    // A check of the whole value beyond ranges (duplicate names, sizes that
    // do not fit): false with the part at fault (a suffix of the field's
    // path such as "[2].borderLeft", may be empty) and why. The bundle tool
    // and the reader both refuse what it refuses.
    std::function<bool(const FieldValue&, std::string& where, std::string& why)> validate;
    std::function<void(Component&, const FieldValue&)> set;
    std::function<FieldValue(const Component&)> get;

    // Int and Float fields, and every component of vector and colour
    // fields and every element of float lists, may be held to a range: values outside it (and floats that are
    // not finite) are refused by the bundle tool and the reader.
    bool ranged = false;
    double minValue = 0, maxValue = 0;
    // Empty when the value is allowed, else why it is not.
    std::string CheckRange(const FieldValue& value) const;

    // Enum: the value of a name, or whether a number is declared.
    const std::int32_t* EnumValue(std::string_view valueName) const;
    bool HasEnumValue(std::int32_t value) const;
};

struct ComponentDescription {
    std::string typeName;
    std::function<std::shared_ptr<Component>()> make;  // default-constructed
    std::uint8_t callbacks = kAllCallbacks;
    std::vector<FieldDescription> fields;

    const FieldDescription* FindField(std::string_view name) const;
    // A new component with every described field at its default.
    std::shared_ptr<Component> Create() const;
};

template <class T> constexpr AssetType AssetTypeOf() {
    if constexpr (std::is_same_v<T, Mesh>) return AssetType::Mesh;
    else if constexpr (std::is_same_v<T, Material>) return AssetType::Material;
    else if constexpr (std::is_same_v<T, Texture2D>) return AssetType::Texture2D;
    else if constexpr (std::is_same_v<T, Shader>) return AssetType::Shader;
    else if constexpr (std::is_same_v<T, TextAsset>) return AssetType::Text;  // text or bytes
    else if constexpr (std::is_same_v<T, Font>) return AssetType::Font;
    else if constexpr (std::is_same_v<T, AudioClip>) return AssetType::AudioClip;
    else if constexpr (std::is_same_v<T, AnimationClip>) return AssetType::AnimationClip;
    else if constexpr (std::is_same_v<T, FrameInfo>) return AssetType::FrameInfo;
    else if constexpr (std::is_same_v<T, GameObject>) return AssetType::GameObject;  // a template
    else if constexpr (std::is_same_v<T, skeletal::SkeletonData>) return AssetType::SkeletonData;
    else static_assert(sizeof(T) == 0, "not an asset kind a template field can refer to");
}

template <class C>
class Describe {
public:
    explicit Describe(std::string typeName) {
        d_.typeName = std::move(typeName);
        d_.make = [] { return std::static_pointer_cast<Component>(std::make_shared<C>()); };
        d_.callbacks = CallbackMaskOf<C>();
    }

    // A field of C or of one of its bases.
    template <class M, class B, class D>
        requires std::is_base_of_v<B, C>
    Describe& Field(std::string name, M B::*member, D def) {
        FieldDescription f;
        f.name = std::move(name);
        f.type = TypeOf<M>();
        f.defaultValue = Store<M>(static_cast<M>(def));
        f.set = [member](Component& c, const FieldValue& v) { static_cast<C&>(c).*member = Load<M>(v); };
        f.get = [member](const Component& c) { return Store<M>(static_cast<const C&>(c).*member); };
        d_.fields.push_back(std::move(f));
        return *this;
    }

    // A member kept in the component as M and stored as S (a text member
    // in another encoding), converted both ways by the two functions.
    template <class S, class M, class B>
        requires std::is_base_of_v<B, C>
    Describe& Converted(std::string name, M B::*member, S def, std::function<S(const M&)> to,
                        std::function<M(const S&)> from) {
        FieldDescription f;
        f.name = std::move(name);
        f.type = TypeOf<S>();
        f.defaultValue = Store<S>(std::move(def));
        f.set = [member, from](Component& c, const FieldValue& v) { static_cast<C&>(c).*member = from(Load<S>(v)); };
        f.get = [member, to](const Component& c) { return Store<S>(to(static_cast<const C&>(c).*member)); };
        d_.fields.push_back(std::move(f));
        return *this;
    }

    template <class E, class B>
        requires std::is_base_of_v<B, C>
    Describe& Enum(std::string name, E B::*member, E def, std::vector<std::pair<std::string, E>> values) {
        static_assert(std::is_enum_v<E>);
        FieldDescription f;
        f.name = std::move(name);
        f.type = FieldType::Enum;
        f.defaultValue = static_cast<std::int32_t>(def);
        for (auto& [n, v] : values) f.enumValues.emplace_back(n, static_cast<std::int32_t>(v));
        f.set = [member](Component& c, const FieldValue& v) {
            static_cast<C&>(c).*member = static_cast<E>(std::get<std::int32_t>(v));
        };
        f.get = [member](const Component& c) {
            return FieldValue(static_cast<std::int32_t>(static_cast<const C&>(c).*member));
        };
        d_.fields.push_back(std::move(f));
        return *this;
    }

    // Holds the field described last to [lo, hi] (see FieldDescription).
    Describe& Range(double lo, double hi) {
        FieldDescription& f = d_.fields.back();
        f.ranged = true;
        f.minValue = lo;
        f.maxValue = hi;
        return *this;
    }

    // An asset of the bundle; the kind is that of the member unless given
    // (a texture member that holds a bundle's Texture2D).
    template <class Kind = void, class T, class B>
        requires std::is_base_of_v<B, C>
    Describe& AssetField(std::string name, std::shared_ptr<T> B::*member) {
        using A = std::conditional_t<std::is_void_v<Kind>, T, Kind>;
        static_assert(std::is_base_of_v<T, A>, "the asset kind must fit the member");
        FieldDescription f;
        f.name = std::move(name);
        f.type = FieldType::AssetRef;
        f.assetType = AssetTypeOf<A>();
        f.defaultValue = std::shared_ptr<Object>();
        f.set = [member](Component& c, const FieldValue& v) {
            static_cast<C&>(c).*member = std::dynamic_pointer_cast<A>(std::get<std::shared_ptr<Object>>(v));
        };
        f.get = [member](const Component& c) {
            return FieldValue(std::static_pointer_cast<Object>(static_cast<const C&>(c).*member));
        };
        d_.fields.push_back(std::move(f));
        return *this;
    }

    // A list of named records with integer columns, kept in the component
    // as M and converted both ways by the two functions.
    template <class M, class B>
        requires std::is_base_of_v<B, C>
    Describe& Records(std::string name, M B::*member, std::vector<std::string> columns,
                      std::function<RecordList(const M&)> toRecords, std::function<M(const RecordList&)> fromRecords,
                      std::vector<std::string> textColumns = {}) {
        FieldDescription f;
        f.name = std::move(name);
        f.type = textColumns.empty() ? FieldType::RecordList : FieldType::TextRecordList;
        f.columns = std::move(columns);
        f.textColumns = std::move(textColumns);
        f.defaultValue = RecordList{};
        f.set = [member, fromRecords](Component& c, const FieldValue& v) {
            static_cast<C&>(c).*member = fromRecords(std::get<RecordList>(v));
        };
        f.get = [member, toRecords](const Component& c) { return FieldValue(toRecords(static_cast<const C&>(c).*member)); };
        d_.fields.push_back(std::move(f));
        return *this;
    }

    // The component T on the root of a template of the same bundle (an
    // atlas template a sprite draws from); empty when the root has none.
    // The handle shares the template object's ownership, so the template
    // outlives an unload of its bundle that keeps loaded objects while a
    // component (or a copy of it) still draws from it.
    template <class T, class B>
        requires std::is_base_of_v<B, C>
    Describe& TemplateComponent(std::string name, Ref<T> B::*member) {
        FieldDescription f;
        f.name = std::move(name);
        f.type = FieldType::AssetRef;
        f.assetType = AssetType::GameObject;
        f.defaultValue = std::shared_ptr<Object>();
        f.set = [member](Component& c, const FieldValue& v) {
            auto go = std::dynamic_pointer_cast<GameObject>(std::get<std::shared_ptr<Object>>(v));
            T* t = go ? go->template GetComponent<T>() : nullptr;
            static_cast<C&>(c).*member = t ? Ref<T>(std::shared_ptr<T>(go, t)) : Ref<T>();
        };
        f.get = [member](const Component& c) {
            T* t = (static_cast<const C&>(c).*member).get();
            GameObject* go = t ? t->gameObject() : nullptr;
            return FieldValue(go ? go->weak_from_this().lock() : std::shared_ptr<Object>());
        };
        d_.fields.push_back(std::move(f));
        return *this;
    }

    // A reference to an object of the same template, or to its component K
    // (UIScrollBar in a member held as Ref<Component>); `kind` is K's
    // registered type name. Written as a path from the template's root and
    // resolved when the template is built; copies made by Instantiate point
    // at the copied objects.
    template <class K = void, class T, class B>
        requires std::is_base_of_v<B, C>
    Describe& ObjectField(std::string name, Ref<T> B::*member, std::string kind = {}) {
        using A = std::conditional_t<std::is_void_v<K>, T, K>;
        static_assert(std::is_base_of_v<T, A>, "the object kind must fit the member");
        FieldDescription f;
        f.name = std::move(name);
        f.type = FieldType::ObjectRef;
        if constexpr (std::is_same_v<A, GameObject>) f.objectKind = "GameObject";
        else if constexpr (std::is_same_v<A, Transform>) f.objectKind = "Transform";
        else f.objectKind = std::move(kind);
        f.findObject = [](GameObject& go) -> Object* {
            if constexpr (std::is_same_v<A, GameObject>) return &go;
            else return go.template GetComponent<A>();
        };
        f.defaultValue = std::shared_ptr<Object>();
        f.set = [member](Component& c, const FieldValue& v) {
            const auto* p = std::get_if<std::shared_ptr<Object>>(&v);
            static_cast<C&>(c).*member = Ref<T>(p ? dynamic_cast<A*>(p->get()) : nullptr);
        };
        f.get = [member](const Component& c) {
            Object* o = (static_cast<const C&>(c).*member).get();
            return FieldValue(o ? o->weak_from_this().lock() : std::shared_ptr<Object>());
        };
        d_.fields.push_back(std::move(f));
        return *this;
    }

    // A list of assets of the bundle, each of the kind of the member's
    // elements (an empty name stores none).
    template <class T, class B>
        requires std::is_base_of_v<B, C>
    Describe& AssetListField(std::string name, std::vector<std::shared_ptr<T>> B::*member) {
        FieldDescription f;
        f.name = std::move(name);
        f.type = FieldType::AssetRefList;
        f.assetType = AssetTypeOf<T>();
        f.defaultValue = AssetList();
        f.set = [member](Component& c, const FieldValue& v) {
            auto& to = static_cast<C&>(c).*member;
            to.clear();
            for (const auto& o : std::get<AssetList>(v)) to.push_back(std::dynamic_pointer_cast<T>(o));
        };
        f.get = [member](const Component& c) {
            AssetList out;
            for (const auto& a : static_cast<const C&>(c).*member) out.push_back(std::static_pointer_cast<Object>(a));
            return FieldValue(std::move(out));
        };
        d_.fields.push_back(std::move(f));
        return *this;
    }

    // A list of rows each naming an object of the same template holding
    // the component K (`kind` its registered type name) and number
    // `columns` (name and the value a row that leaves it out reads as);
    // `toRecords` and `fromRecords` convert the member. Copies
    // made by Instantiate point at the copied objects.
    template <class K, class M, class B>
        requires std::is_base_of_v<B, C>
    Describe& ObjectRecords(std::string name, M B::*member, std::string kind,
                            std::vector<std::pair<std::string, float>> columns,
                            std::type_identity_t<std::function<ObjectRecordList(const M&)>> toRecords,
                            std::type_identity_t<std::function<M(const ObjectRecordList&)>> fromRecords) {
        FieldDescription f;
        f.name = std::move(name);
        f.type = FieldType::ObjectRecordList;
        f.objectKind = std::move(kind);
        for (auto& [column, def] : columns) {
            f.columns.push_back(std::move(column));
            f.columnDefaults.push_back(def);
        }
        f.findObject = [](GameObject& go) -> Object* { return go.template GetComponent<K>(); };
        f.defaultValue = ObjectRecordList();
        f.set = [member, fromRecords](Component& c, const FieldValue& v) {
            static_cast<C&>(c).*member = fromRecords(std::get<ObjectRecordList>(v));
        };
        f.get = [member, toRecords](const Component& c) {
            return FieldValue(toRecords(static_cast<const C&>(c).*member));
        };
        d_.fields.push_back(std::move(f));
        return *this;
    }

    // Adds a whole-value check to the field described last (see
    // FieldDescription::validate).
    Describe& Check(std::function<bool(const FieldValue&, std::string& where, std::string& why)> validate) {
        d_.fields.back().validate = std::move(validate);
        return *this;
    }

    operator ComponentDescription() const { return d_; }

private:
    template <class M> static constexpr FieldType TypeOf() {
        if constexpr (std::is_same_v<M, bool>) return FieldType::Bool;
        else if constexpr (std::is_same_v<M, int> || std::is_same_v<M, std::int32_t>) return FieldType::Int;
        else if constexpr (std::is_same_v<M, float>) return FieldType::Float;
        else if constexpr (std::is_same_v<M, std::string>) return FieldType::String;
        else if constexpr (std::is_same_v<M, Vector2>) return FieldType::Vector2;
        else if constexpr (std::is_same_v<M, Vector3>) return FieldType::Vector3;
        else if constexpr (std::is_same_v<M, Vector4>) return FieldType::Vector4;
        else if constexpr (std::is_same_v<M, Color>) return FieldType::Color;
        else if constexpr (std::is_same_v<M, std::vector<std::string>>) return FieldType::StringList;
        else if constexpr (std::is_same_v<M, std::vector<float>>) return FieldType::FloatList;
        else static_assert(sizeof(M) == 0, "field type not describable; enumerations use Enum, assets AssetField");
    }
    template <class M> static FieldValue Store(const M& v) {
        if constexpr (std::is_same_v<M, int>) return FieldValue(static_cast<std::int32_t>(v));
        else return FieldValue(v);
    }
    template <class M> static M Load(const FieldValue& v) {
        if constexpr (std::is_same_v<M, int>) return static_cast<int>(std::get<std::int32_t>(v));
        else return std::get<M>(v);
    }

    ComponentDescription d_;
};

class ComponentRegistry {
public:
    // Adds or replaces the description of a type name.
    static void Register(ComponentDescription description);
    static const ComponentDescription* Find(std::string_view typeName);
    // The description of a component's own type; null when not registered.
    static const ComponentDescription* FindFor(const Component& component);
    static std::vector<std::string> TypeNames();
};

}  // namespace engine
