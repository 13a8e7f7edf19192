/*
 * Holds a material's property values in maps keyed by property id. Floats share the vector map,
 * stored in x, so a float and a vector set under one id replace each other. Numeric reads try the
 * material's own value, then the default the shader declares, then an empty value; textures skip
 * the shader step.
 */
#include "engine/render/Material.h"

#include <algorithm>

namespace engine {
namespace {
int MainTexId() {
    // The static keeps the id, so the name is looked up only once.
    static const int id = Shader::PropertyToID("_MainTex");
    return id;
}
int MainTexStId() {
    static const int id = Shader::PropertyToID("_MainTex_ST");
    return id;
}
}  // namespace

// The base class is initialised before shader_, so the name is read before the pointer is moved
// from.
Material::Material(std::shared_ptr<Shader> shader)
    : Asset(AssetType::Material, shader ? shader->name() : std::string()), shader_(std::move(shader)) {}

Material::Material(const Material& other)
    : Asset(other),
      shader_(other.shader_),
      shaderName_(other.shaderName_),
      renderQueue_(other.renderQueue_),
      vectors_(other.vectors_),
      textures_(other.textures_),
      keywords_(other.keywords_) {}

const std::string& Material::shaderName() const { return shader_ ? shader_->name() : shaderName_; }

int Material::renderQueue() const {
    // Any negative value follows the shader; 0 counts as a queue of the material's own.
    if (renderQueue_ >= 0) return renderQueue_;
    return shader_ ? shader_->renderQueue : 2000;
}

// All four components are written, so setting a float over a vector clears its y, z and w.
void Material::SetFloat(int id, float v) { vectors_[id] = {v, 0, 0, 0}; }

float Material::GetFloat(int id) const {
    auto it = vectors_.find(id);
    if (it != vectors_.end()) return it->second.x;
    if (shader_)
        if (const auto* p = shader_->FindProperty(id)) return p->defaultValue.x;
    return 0;
}

void Material::SetVector(int id, Vector4 v) { vectors_[id] = v; }

Vector4 Material::GetVector(int id) const {
    auto it = vectors_.find(id);
    if (it != vectors_.end()) return it->second;
    if (shader_)
        if (const auto* p = shader_->FindProperty(id)) return p->defaultValue;
    return {};
}

Color Material::GetColor(std::string_view name) const {
    Vector4 v = GetVector(name);
    return {v.x, v.y, v.z, v.w};
}

void Material::SetTexture(int id, std::shared_ptr<Texture> t) { textures_[id] = std::move(t); }

std::shared_ptr<Texture> Material::GetTexture(int id) const {
    auto it = textures_.find(id);
    // Null stands both for an id never set and for one set to null.
    return it == textures_.end() ? nullptr : it->second;
}

bool Material::HasProperty(int id) const {
    if (vectors_.count(id) || textures_.count(id)) return true;
    return shader_ && shader_->FindProperty(id) != nullptr;
}

std::shared_ptr<Texture> Material::mainTexture() const { return GetTexture(MainTexId()); }
void Material::set_mainTexture(std::shared_ptr<Texture> t) { SetTexture(MainTexId(), std::move(t)); }

// With a stored vector of {2, 3, 0.5, 0.25} the offset is (0.5, 0.25) and the scale is (2, 3).
// Only the material's own value counts here; a shader default is not consulted.
Vector2 Material::mainTextureOffset() const {
    auto it = vectors_.find(MainTexStId());
    return it == vectors_.end() ? Vector2{0, 0} : Vector2{it->second.z, it->second.w};
}
void Material::set_mainTextureOffset(Vector2 v) {
    // Offset and scale share one vector, so the scale is read back first. If nothing is stored yet
    // it comes back as (1, 1), which keeps the texture from being scaled to zero.
    Vector2 s = mainTextureScale();
    vectors_[MainTexStId()] = {s.x, s.y, v.x, v.y};
}
Vector2 Material::mainTextureScale() const {
    auto it = vectors_.find(MainTexStId());
    return it == vectors_.end() ? Vector2{1, 1} : Vector2{it->second.x, it->second.y};
}
void Material::set_mainTextureScale(Vector2 v) {
    Vector2 o = mainTextureOffset();
    vectors_[MainTexStId()] = {v.x, v.y, o.x, o.y};
}

void Material::EnableKeyword(std::string_view keyword) {
    // Keeps the list free of duplicates and in enabling order; CommandBuffer::Snapshot compares it
    // in that order.
    if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}
void Material::DisableKeyword(std::string_view keyword) {
    std::erase_if(keywords_, [&](const std::string& k) { return k == keyword; });
}
bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// The shader, its kept name and the render queue stay as they were. Values are replaced, not
// merged, so a property that only this material had is gone.
void Material::CopyPropertiesFromMaterial(const Material& other) {
    vectors_ = other.vectors_;
    textures_ = other.textures_;
    keywords_ = other.keywords_;
}

}  // namespace engine
