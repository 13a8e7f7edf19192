// The material and texture side of the spawner base: a model's material
// comes with a small "_info" text asset listing its textures by shader
// property; every texture not cached is loaded in one batch per material,
// and the requests are counted on the template factory so that it turns
// ready only once every texture is on its material.
#include <filesystem>
#include <map>
#include <unordered_map>

#include "core/json/JsonHelper.h"
#include "core/log/ZLog.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/Texture.h"
#include "model/ModelDataManager.h"
#include "model/ObjectSpawn.h"
#include "model/TemplateFactoryManager.h"
#include "resource/bundle/BatchManager.h"
#include "scene/ShaderManager.h"

namespace wc {

namespace {

// Strips the folders and only the last extension: "a/b.c.png" gives "b.c".
std::string Stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// The part must not be empty, or the loop would never end. The search resumes at the cut, so
// neighbouring repeats go too: "a_mat_mat" becomes "a".
void RemoveAll(std::string& text, std::string_view part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

// "model/hero_mat.mirel3d" gives "hero_mat", then "hero". The mark is removed anywhere in the
// name, not just at its end, so "a_mat_b" becomes "a_b".
std::string ObjectSpawn::MaterialAssetName(const std::string& matPath) {
    std::string name = Stem(matPath);
    RemoveAll(name, "_mat");
    return name;
}

// The result serves as asset name, cache key and part of the pending-texture key, so requests and
// look-ups must both go through here. "body_png.mirel3d" gives "body".
std::string ObjectSpawn::TextureName(const std::string& texturePath) {
    std::string name = Stem(texturePath);
    RemoveAll(name, "_png");
    // Removing "_png" can expose an inner extension: "body.tga_png.mirel3d" is "body.tga" by now,
    // and this second pass leaves "body".
    name = Stem(name);
    RemoveAll(name, "_tga");
    return name;
}

std::optional<std::unordered_map<std::string, std::string>> ObjectSpawn::ReadTextureInfo(std::string_view text,
                                                                                          std::string* error) {
    return JsonHelper::ToObject<std::unordered_map<std::string, std::string>>(text, error);
}

// The result goes out through the material parameter, which is overwritten even on failure: a null
// loader or a missing asset leaves it null. Textures arrive later, so the material may still lack
// some when this returns.
void ObjectSpawn::LoadMaterialFromBundle(std::shared_ptr<engine::Material>& material, WWWLoader* mainAssetLoader,
                                         const std::string& matPath) {
    const std::string name = MaterialAssetName(matPath);
    material = mainAssetLoader ? std::dynamic_pointer_cast<engine::Material>(
                                     mainAssetLoader->Load(name, engine::AssetType::Material))
                               : nullptr;
    if (!material) {
        ZLog::LogWarningOrError("Model materil is null ! matPath = {0}, matName = {1}", matPath, name);
        return;
    }
    auto info = std::dynamic_pointer_cast<engine::TextAsset>(mainAssetLoader->Load(name + "_info", engine::AssetType::Text));
    // The list is optional; without one the material stays as loaded and no texture is requested.
    if (!info) return;
    std::string error;
    auto map = ReadTextureInfo(info->text(), &error);
    if (!map) {
        // A list that cannot be read: the part gets a plain material of the
        // default shader and no textures.
        ZLog::LogError("Model material texture list of {0} is malformed: {1}", matPath, error);
        material = std::make_shared<engine::Material>(ShaderManager::GetInstance().GetDefaultShader());
        return;
    }
    LoadAllTextureByConfig(*map, material, matPath);
}

void ObjectSpawn::LoadAllTextureByConfig(const std::unordered_map<std::string, std::string>& info,
                                         const std::shared_ptr<engine::Material>& material, const std::string& matPath) {
    // Recorded even when the list is empty, and before any request: CheckMaterialTextureHasInit
    // reads it back when the material later comes from the cache.
    ModelResourceManager::GetInstance().AddMaterialTextureProperty(matPath, &info);
    if (info.empty()) return;
    WWWLoaderBatch* batch = CreateModelBatch(
        "MatTexturesBatch", [](ObjectSpawn& self, WWWLoaderBatch* b) { self.MatTexturesLoadingComplete(b); },
        mRapidCreate, [](ObjectSpawn& self, WWWLoaderBatch* b, const std::string& url) {
            self.AssetNotFoundHandle(b, url);
        });
    batch->batchParams().clear();
    // The material must be the first batch parameter. Each loader's start index is appended behind
    // it, so loader i is found at position i + 1, which is the offset
    // HandleLoadingMatTexturesComplete passes. The shared pointer also keeps the material alive
    // while the batch holds it.
    batch->batchParams().emplace_back(material);
    // In name order: the batch's loaders do not depend on the map's layout.
    std::map<std::string, std::string> ordered(info.begin(), info.end());
    for (const auto& [property, path] : ordered)
        if (!property.empty()) AddLoadMatTextureBatch(property, path, material.get(), matPath, batch);
    // If every texture was cached the batch is dropped here and its completion never runs. The
    // result can be ignored, as those textures were put on the material while the requests were
    // being built.
    CloseBatch(batch);
}

void ObjectSpawn::AddLoadMatTextureBatch(const std::string& propertyName, const std::string& texturePath,
                                         engine::Material* mat, const std::string& matFilePath, WWWLoaderBatch* batch) {
    if (texturePath.empty() || !IsSafeResName(texturePath)) return;
    const std::string name = TextureName(texturePath);
    bool set = false;
    // The cache is tried first; a hit needs neither a request nor a pending count.
    TrySetTextureWithoutAlphaProperty(mat, name, propertyName, set);
    if (set) return;
    // These four entries are read back by position in DecodeTextureFromWebp: type at start,
    // property at start + 1, texture name at + 2, material path at + 3. Change both places
    // together.
    AddRequest(batch, GetResPath(texturePath), LoadPriority(), false, AssetType::TextureAsset, propertyName, name,
               matFilePath);
    // Counted before the batch is closed, under the same material and texture names that
    // DecodeTextureFromWebp reports back.
    AddThreadTextureCnt(mat->name(), name);
}

void ObjectSpawn::MatTexturesLoadingComplete(WWWLoaderBatch* batch) {
    // No destroyed check: the material is shared with other templates.
    if (!WWWLoaderBatch::CheckBatchValid(batch)) {
        HandleInvalidBatch();
        return;
    }
    HandleLoadingMatTexturesComplete(batch, false);
    // Must follow the decoding, which puts the textures on the material and reports them as back.
    SetTemplateFactoryReady();
}

void ObjectSpawn::HandleLoadingMatTexturesComplete(WWWLoaderBatch* batch, bool) {
    const auto& params = batch->batchParams();
    // The pointer form of any_cast gives null for a wrong type instead of throwing; the loop below
    // is then skipped.
    const auto* held = params.empty() ? nullptr : std::any_cast<std::shared_ptr<engine::Material>>(&params[0]);
    std::shared_ptr<engine::Material> material = held ? *held : nullptr;
    const auto& loaders = batch->dependentLoaderQueue();
    for (std::size_t i = 0; i < loaders.size() && material; ++i) {
        int start = 0;
        if (!GetRequestStart(batch, static_cast<int>(i), 1, 4, start)) break;
        std::string path;
        DecodeTextureFromWebp(material, loaders[i], start, false, path);
    }
    // Given back last, since the parameters and loaders read above belong to the batch, and also
    // when there was no material to fill.
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

void ObjectSpawn::DecodeTextureFromWebp(std::shared_ptr<engine::Material>& mat, WWWLoader* mainAssetLoader,
                                        int paramIndex, bool, std::string& matFilePath) {
    matFilePath.clear();
    const auto& p = mainAssetLoader->assetParams();
    // The request takes four entries: with paramIndex 5 the list needs at least 9, for indices 5
    // to 8.
    if (paramIndex < 0 || p.size() < static_cast<std::size_t>(paramIndex) + 4) return;
    const auto* property = std::any_cast<std::string>(&p[paramIndex + 1]);
    const auto* texture = std::any_cast<std::string>(&p[paramIndex + 2]);
    const auto* path = std::any_cast<std::string>(&p[paramIndex + 3]);
    if (!property || !texture || !path) return;
    matFilePath = *path;
    bool set = false;
    // The cache is asked again because another batch may have brought the same texture since this
    // one was requested.
    TrySetTextureWithoutAlphaProperty(mat.get(), *texture, *property, set);
    if (!set) DecodeTextureFromBundleDirectly(mainAssetLoader, mat.get(), *texture, *property);
    // Reported even when the bundle had no such texture, so that a failed one does not stay
    // pending. The key is the two names joined without a separator, as in
    // CheckMaterialTextureHasInit.
    ModelDataManager::GetInstance().AsyncTextureBack(mat->name() + *texture);
}

void ObjectSpawn::DecodeTextureFromBundleDirectly(WWWLoader* mainAssetLoader, engine::Material* material,
                                                  const std::string& textureName, const std::string& propertyName) {
    auto texture =
        std::dynamic_pointer_cast<engine::Texture2D>(mainAssetLoader->Load(textureName, engine::AssetType::Texture2D));
    if (!texture) {
        ZLog::LogWarningOrError("DecodeTextureFromBundleDirectly failed! matName = {0}, texName={1} ",
                                material ? material->name() : std::string(), textureName);
        return;
    }
    texture->set_name(textureName);
    // Cached before it is assigned, because the assignment adds a reference to the cache entry of
    // this name.
    ModelResourceManager::GetInstance().SetResCache(texture.get(), ModelResourceManager::ResCacheType::TextureType,
                                                    textureName, mEntityType);
    TrySetModelMaterialTexture(propertyName, textureName, texture, material);
}

// True means that nothing is left to load, not that the texture was set: a material without the
// property also gives true, and takes no reference.
bool ObjectSpawn::TrySetModelMaterialTexture(const std::string& propertyName, const std::string& textureName,
                                             const std::shared_ptr<engine::Texture>& texture, engine::Material* mat) {
    if (!texture || !mat) return false;
    if (!mat->HasProperty(propertyName)) return true;
    mat->SetTexture(propertyName, texture);
    // One reference per assignment: a texture used by two properties of a material counts twice.
    ModelResourceManager::GetInstance().AddResRefCount(ModelResourceManager::ResCacheType::TextureType, textureName);
    return true;
}

// The flag covers whichever property is passed. It stays false when the texture is not cached or
// the material is null, which tells the caller to load it.
void ObjectSpawn::TrySetTextureWithoutAlphaProperty(engine::Material* mat, const std::string& textureName,
                                                    const std::string& propertyName, bool& hasSetMainTex) {
    hasSetMainTex = false;
    auto cached = ModelResourceManager::GetInstance().TryGetCacheTexture2D(textureName);
    if (cached) hasSetMainTex = TrySetModelMaterialTexture(propertyName, textureName, cached, mat);
}

// materialName must be the path the texture list was recorded under; the pending keys use the
// material's own name instead.
void ObjectSpawn::CheckMaterialTextureHasInit(const std::string& materialName, engine::Material* material) {
    if (!material) return;
    const auto* info = ModelResourceManager::GetInstance().GetMaterialTextureProperty(materialName);
    if (!info) return;
    ModelDataManager& models = ModelDataManager::GetInstance();
    for (const auto& [property, path] : *info) {
        // Skips properties the shader lacks and those already filled, as neither has anything to
        // wait for.
        if (!material->HasProperty(property) || material->GetTexture(property)) continue;
        const std::string texture = TextureName(path);
        // Only a texture still on its way completes later; a failed one
        // would leave the template waiting for good.
        if (!models.HasAsyncTexture(material->name() + texture)) continue;
        AddThreadTextureCnt(material->name(), texture);
    }
}

void ObjectSpawn::AddThreadTextureCnt(const std::string& materialName, const std::string& textureName) {
    ModelDataManager& models = ModelDataManager::GetInstance();
    // In part-change mode the spawner itself keeps the count and the texture is registered with an
    // empty template key; otherwise the factory counts for the key.
    if (IsChangingElement()) {
        // With the model gone nothing is registered, so the total must not rise either.
        if (!models.GetModelData(mId)) return;
        models.AddAsyncTexture(materialName, textureName, mId, std::string());
        // AsyncTextureComplete compares this total with the completed count: after two requests it
        // holds only once two have come back.
        ++mTotalThreadTextureCount;
        return;
    }
    models.AddAsyncTexture(materialName, textureName, mId, mTemplateKey);
    if (TemplateFactory* factory = CurrentFactory()) factory->AddThreadTextureCnt(materialName, textureName);
}

}  // namespace wc
