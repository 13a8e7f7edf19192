/*
 * Shows a live model in the UI by parking it at a slot position and filming it with a camera of
 * its own into a temporary render texture. The manager picks the slot and keeps the list; the
 * avatar moves the model, sets its layer and builds the camera and texture. Teardown starts at
 * either end, with DestroyAvatar on the manager or Destroy(true) on the avatar, and both free the
 * slot and drop the list's reference. Layers, positions and quality settings come from
 * UIResourceHooks, which is consulted as soon as the manager is made.
 */
#include "ui/manager/AvatarManager.h"

#include <algorithm>

#include "core/log/ZLog.h"
#include "core/util/Util.h"
#include "engine/app/SystemInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderers.h"
#include "resource/bundle/ResCommon.h"
#include "ui/manager/UIResourceHooks.h"
#include "ui/toolkit/UIAtlas.h"

namespace wc {

namespace {

constexpr const char* kHeadMaskShader = "Z/UI/UIHeadMask";

// With no finder installed the result is null, so callers have to expect a missing shader.
std::shared_ptr<engine::Shader> FindShader(const std::string& name) {
    auto& find = ResCommon::instance().findShader;
    return find ? find(name) : nullptr;
}

// The mask bit of a layer; none for a layer not resolved.
int LayerBit(int layer) { return layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 0; }

}  // namespace

// ---------------------------------------------------------------- MyAvatar

MyAvatar::MyAvatar(ModelData* model, engine::Vector3 pos, int width, int height, float size, bool use3DCamera,
                   bool useHDR, float scale)
    : mObjPos(pos),
      mWidth(width),
      mHeight(height),
      mOrthographicSize(3 * size),
      mUse3DCamera(use3DCamera),
      mUseHDR(useHDR),
      rtScale(scale) {
    UIResourceHooks& hooks = UIResourceHooks::Get();
    const UIResourceHooks::AvatarConsts c = hooks.avatarConsts();
    mEntity = model;
    mEntityId = model ? hooks.modelId(model) : -1;
    mLayer = c.AvatarLayer;
    // The camera sees both layers, although the model is put on the first alone. Layers 8 and 9
    // would give 256 | 512 = 768, and an unresolved layer adds nothing.
    mCullingLayer = LayerBit(c.AvatarLayer) | LayerBit(c.AttachEffectLayer);
    // Made before the model is checked, so an avatar without a model instance still has its atlas,
    // but no camera or texture.
    CreateAtlasObject();
    engine::GameObject* go = model ? hooks.modelInstanceObj(model) : nullptr;
    if (!go) return;
    // The model itself is shown, not a copy.
    mGameObj = go;
    // With an unresolved layer the model keeps the layers it has.
    if (mLayer >= 0 && mLayer < 32) Util::SetObjectAndChildrenLayer(go, mLayer);
    // Has to come before SetupCamera, which places the camera by where the model stands now.
    hooks.modelSetPosition(model, pos.x, pos.y, pos.z);
    // One bone per vertex tears the parked close-up; two keep it whole.
    for (engine::SkinnedMeshRenderer* r : go->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true))
        if (r->quality == engine::SkinQuality::Bone1) r->quality = engine::SkinQuality::Bone2;
    SetupCamera(go);
}

void MyAvatar::CreateAtlasObject() {
    if (mAtlasGameObject) return;
    engine::GameObject* go = engine::GameObject::Create("AvatarObject");
    // The object outlives scene changes, so it lasts until Destroy removes it.
    engine::Object::DontDestroyOnLoad(go);
    mAtlasGameObject = go;
    mAvatarAtlas = go->AddComponent<UIAtlas>();
}

void MyAvatar::SetupCamera(engine::GameObject* model) {
    auto shader = FindShader(kHeadMaskShader);
    // Without the mask shader the avatar gets no texture and no camera.
    if (!shader) return;
    FullAvatarMat = std::make_shared<engine::Material>(shader);
    const UIResourceHooks::AvatarConsts c = UIResourceHooks::Get().avatarConsts();
    // Borrowed from the temporary pool; Destroy gives it back with ReleaseTemporary.
    mFullRenderTexture = engine::RenderTexture::GetTemporary(mWidth, mHeight, c.Avatar3DCameraUse24Depth ? 24 : 16,
                                                             c.AvatarUseAntiAliasing ? 2 : 1);
    if (mFullRenderTexture) mFullRenderTexture->filterMode = engine::FilterMode::Bilinear;
    engine::CameraComponent* cam = FullAvatarCam.get();
    // The lens, layers and background are set only when the camera is made; placement and target
    // are set again on every call.
    if (!cam) {
        engine::GameObject* camObj = engine::GameObject::Create("FullAvatarCam");
        if (mAtlasGameObject) camObj->transform()->SetParent(mAtlasGameObject->transform(), false);
        cam = camObj->AddComponent<engine::CameraComponent>();
        camObj->set_name("UIAvatarCamera");
        FullAvatarCam = cam;
        cam->clearFlags = engine::CameraClearFlags::SolidColor;
        // Zero alpha leaves the area around the model transparent in the texture.
        cam->backgroundColor = {0, 0, 0, 0};
        cam->cullingMask = mCullingLayer;
        cam->nearClipPlane = 0.3f;
        // A 512 by 256 texture gives 2; a zero height gives 0 instead of a division by zero.
        cam->aspect = mHeight != 0 ? static_cast<float>(mWidth) / static_cast<float>(mHeight) : 0;
        cam->depth = static_cast<float>(c.AvatarCameraDepth);
        cam->orthographic = !mUse3DCamera;
        // One number serves both lenses: a size of 2 was stored as 6, used here as a field of view
        // or as an orthographic size.
        if (mUse3DCamera)
            cam->fieldOfView = mOrthographicSize;
        else
            cam->orthographicSize = mOrthographicSize;
    }
    engine::Vector3 at = UIResourceHooks::Get().modelMountPosition(mEntity);
    // A mount position within about 0.00001 of the origin counts as none, and the model's own
    // position is used.
    if (at.sqrMagnitude() < 1e-10f) at = model->transform()->position();
    // Back at the model from 10 units in front and one above.
    cam->transform()->set_position(at + engine::Vector3{0, 1, 10});
    // Pitched down 5 degrees, the view drops about 0.87 over the 10 units, so it passes roughly
    // 0.13 above the chosen point.
    cam->transform()->set_localEulerAngles({5, 180.1f, 0});
    cam->targetTexture = mFullRenderTexture;
    cam->farClipPlane = 200;
    cam->useOcclusionCulling = false;
    cam->allowHDR = false;
    cam->allowMSAA = false;
    cam->Sync();
}

void MyAvatar::set_ShowSingleColor(bool value) {
    mShowSingleColor = value;
    UIAtlas* atlas = mAvatarAtlas.get();
    if (!atlas) return;
    // The shader is swapped on the atlas's material, so everything drawn with that material
    // changes together.
    if (auto mat = atlas->spriteMaterial())
        mat->set_shader(FindShader(value ? "Unlit/Transparent Colored Single Color" : "Unlit/Transparent Colored"));
}

void MyAvatar::Destroy(bool needRemoveFromList) {
    // The teardown runs once, but the list removal below stands outside this guard: Destroy(true)
    // after Destroy(false) still unlists the avatar.
    if (!destroyed_) {
        destroyed_ = true;
        // The model stays where it is, on the avatar layer: its owner moves
        // or destroys it.
        mEntity = nullptr;
        mGameObj = nullptr;
        if (engine::CameraComponent* cam = FullAvatarCam.get()) {
            // Detached first, so that no camera still draws into the texture once it is back in
            // the pool.
            cam->targetTexture = nullptr;
            engine::Object::DestroyImmediate(cam->gameObject());
        }
        FullAvatarCam = nullptr;
        if (engine::GameObject* go = mAtlasGameObject.get()) engine::Object::DestroyImmediate(go);
        mAtlasGameObject = nullptr;
        mAvatarAtlas = nullptr;
        if (mFullRenderTexture) engine::RenderTexture::ReleaseTemporary(mFullRenderTexture);
        mFullRenderTexture.reset();
        FullAvatarMat.reset();
    }
    // Stays last: the list may hold the final reference, in which case this object is gone when
    // the call returns.
    if (needRemoveFromList) AvatarManager::GetInstance()->RemoveFromList(this);
}

// ----------------------------------------------------------------
// AvatarManager

AvatarManager::AvatarManager() {
    const UIResourceHooks::AvatarConsts c = UIResourceHooks::Get().avatarConsts();
    firstPos = {static_cast<float>(c.AvatarStartXPos), static_cast<float>(c.AvatarStartYPos), 0};
    deltaPos = {static_cast<float>(c.AvatarDeltaPos), 0, 0};
    for (int i = 0; i < kSlotCount; ++i) mPositionPool[i] = false;
}

const std::shared_ptr<AvatarManager>& AvatarManager::GetInstance() {
    // Built on the first call, which is also when the slot constants are read; later changes to
    // them do not move the slots.
    static const std::shared_ptr<AvatarManager> instance = std::make_shared<AvatarManager>();
    return instance;
}

std::shared_ptr<MyAvatar> AvatarManager::CreateAvatar(ModelData* model, int width, int height, float size,
                                                      bool use3DCamera, bool useHDR, float scale) {
    auto& supports = engine::SystemInfo::Get().SupportsRenderTextureFormat;
    // An unset query counts as supported.
    if (supports && !supports("ARGB32")) {
        ZLog::LogWarning(
            "AvatarManager : RenderTextureFormat.ARGB32 is not "
            "supported on this platform! Not support Create Avatar.");
        return nullptr;
    }
    // Checked before the search, so a refused model takes no slot.
    if (!model || !UIResourceHooks::Get().modelInstanceObj(model)) return nullptr;
    // From the slot handed out last to the next free one; with all ten
    // taken the search ends where it began and that slot is shared.
    int tried = 0;
    // With curIndex at 8 and slots 8 and 9 taken, the search steps to 9, wraps to 0 and stops
    // there with tried at 2.
    while (mPositionPool[curIndex] && tried < kSlotCount) {
        curIndex = (curIndex + 1) % kSlotCount;
        ++tried;
    }
    // Only logged: the avatar is still created.
    if (tried == kSlotCount) ZLog::LogError("avatar count > 10,please check avatar leak!!!");
    auto avatar =
        std::make_shared<MyAvatar>(model, SlotPosition(curIndex), width, height, size, use3DCamera, useHDR, scale);
    // Set before the avatar is listed, because both removal paths use it to find the slot to free.
    avatar->positionIndex = curIndex;
    mPositionPool[curIndex] = true;
    mAvatarList.push_back(avatar);
    return avatar;
}

void AvatarManager::DestroyAvatar(MyAvatar* avatar) {
    // The pointer is only compared, never followed, so null or an avatar already removed simply
    // finds nothing.
    auto it = std::find_if(mAvatarList.begin(), mAvatarList.end(), [&](const auto& a) { return a.get() == avatar; });
    if (it == mAvatarList.end()) return;
    // Keeps the avatar alive past the erase, which may drop the last other reference.
    std::shared_ptr<MyAvatar> held = *it;
    mAvatarList.erase(it);
    mPositionPool[held->positionIndex] = false;
    // Passes false because the entry is already gone from the list. A caller still holding the
    // avatar keeps an object without camera or texture.
    held->Destroy(false);
}

// The unlisting half of Destroy(true). It frees the slot and tears nothing down itself, and the
// index is read before the erase makes the iterator invalid.
void AvatarManager::RemoveFromList(MyAvatar* avatar) {
    auto it = std::find_if(mAvatarList.begin(), mAvatarList.end(), [&](const auto& a) { return a.get() == avatar; });
    if (it == mAvatarList.end()) return;
    mPositionPool[(*it)->positionIndex] = false;
    mAvatarList.erase(it);
}

}  // namespace wc
