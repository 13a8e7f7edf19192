#pragma once
// A material: a shader, property values by id, keywords, a main texture and
// a render queue (-1 follows the shader). Copying a material copies every
// property and keyword and shares the textures.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Asset.h"
#include "engine/render/Math.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

class Material : public Asset {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    Material(const Material& other);

    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void set_shader(std::shared_ptr<Shader> shader) { shader_ = std::move(shader); }
    // Name of the shader asked for when the shader itself was not at hand
    // (a material whose shader lives in another bundle); kept for look-up.
    const std::string& shaderName() const;
    void set_shaderName(std::string name) { shaderName_ = std::move(name); }

    // The queue in effect: the material's own, else the shader's, else 2000.
    int renderQueue() const;
    int rawRenderQueue() const { return renderQueue_; }
    void set_renderQueue(int queue) { renderQueue_ = queue; }

    void SetFloat(int id, float v);
    void SetFloat(std::string_view name, float v) { SetFloat(Shader::PropertyToID(name), v); }
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    void SetInt(int id, int v) { SetFloat(id, static_cast<float>(v)); }
    void SetInt(std::string_view name, int v) { SetInt(Shader::PropertyToID(name), v); }
    int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
    void SetVector(int id, Vector4 v);
    void SetVector(std::string_view name, Vector4 v) { SetVector(Shader::PropertyToID(name), v); }
    Vector4 GetVector(int id) const;
    Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
    void SetColor(int id, Color c) { SetVector(id, {c.r, c.g, c.b, c.a}); }
    void SetColor(std::string_view name, Color c) { SetColor(Shader::PropertyToID(name), c); }
    Color GetColor(std::string_view name) const;
    void SetTexture(int id, std::shared_ptr<Texture> t);
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t) { SetTexture(Shader::PropertyToID(name), std::move(t)); }
    std::shared_ptr<Texture> GetTexture(int id) const;
    std::shared_ptr<Texture> GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
    // True when the material holds a value for the id or its shader declares it.
    bool HasProperty(int id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }

    // "_MainTex" and its offset and scale ("_MainTex_ST" as scale.xy, offset.zw).
    std::shared_ptr<Texture> mainTexture() const;
    void set_mainTexture(std::shared_ptr<Texture> t);
    Vector2 mainTextureOffset() const;
    void set_mainTextureOffset(Vector2 v);
    Vector2 mainTextureScale() const;
    void set_mainTextureScale(Vector2 v);

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }

    // Takes every property value and keyword of `other`.
    void CopyPropertiesFromMaterial(const Material& other);

    // Numeric and texture properties set on the material, by id (devices,
    // the recording device and tests walk them).
    const std::map<int, Vector4>& vectors() const { return vectors_; }
    const std::map<int, std::shared_ptr<Texture>>& textures() const { return textures_; }

private:
    std::shared_ptr<Shader> shader_;
    std::string shaderName_;
    int renderQueue_ = -1;
    std::map<int, Vector4> vectors_;
    std::map<int, std::shared_ptr<Texture>> textures_;
    std::vector<std::string> keywords_;
};

}  // namespace engine
