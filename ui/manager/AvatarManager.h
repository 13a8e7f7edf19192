#pragma once
// Avatars: live models shown inside the UI. The model stays in the world
// but is parked far from the playing area, in one of ten slots in a row, on
// a layer of its own; a camera of its own renders it into a temporary
// render texture that a window can show. Models and the client's constants
// are reached through the UI resource hook table (the model handles sit
// above the UI).
#include <map>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/CameraComponent.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "ui/toolkit/UIAtlas.h"

namespace wc {

class ModelData;

class MyAvatar {
public:
    MyAvatar(ModelData* model, engine::Vector3 pos, int width, int height, float size, bool use3DCamera, bool useHDR,
             float scale);
    // Nothing is let go here: an avatar ends through Destroy, as the
    // engine objects it made may be gone when the last holder drops it.
    MyAvatar(const MyAvatar&) = delete;
    MyAvatar& operator=(const MyAvatar&) = delete;

    int positionIndex = 0;
    int mEntityId = -1;
    ModelData* mEntity = nullptr;
    engine::Ref<engine::GameObject> mGameObj;
    engine::Vector3 mObjPos{};
    int mWidth = 0, mHeight = 0;
    float mOrthographicSize = 0;
    bool mUse3DCamera = false;
    int mLayer = -1;
    int mCullingLayer = 0;
    engine::Ref<engine::GameObject> mAtlasGameObject;
    engine::Ref<UIAtlas> mAvatarAtlas;
    engine::Ref<engine::CameraComponent> FullAvatarCam;
    std::shared_ptr<engine::RenderTexture> mFullRenderTexture;
    std::shared_ptr<engine::Material> FullAvatarMat;
    bool mShowSingleColor = false;
    bool mUseHDR = false;
    float rtScale = 1;

    int rtWidth() const { return mWidth; }
    int rtHeight() const { return mHeight; }
    void set_ShowSingleColor(bool value);
    // Lets go of the model, the camera, the texture and the material; with
    // true also leaves the singleton's list and frees the slot.
    void Destroy(bool needRemoveFromList);

private:
    void CreateAtlasObject();
    void SetupCamera(engine::GameObject* model);
    bool destroyed_ = false;
};

class AvatarManager {
public:
    static constexpr int kSlotCount = 10;

    AvatarManager();
    static const std::shared_ptr<AvatarManager>& GetInstance();

    std::vector<std::shared_ptr<MyAvatar>> mAvatarList;
    std::map<int, bool> mPositionPool;
    int curIndex = 0;
    engine::Vector3 firstPos{};
    engine::Vector3 deltaPos{};

    // Null when the platform cannot make the texture or the model has no
    // live object yet.
    std::shared_ptr<MyAvatar> CreateAvatar(ModelData* model, int width, int height, float size, bool use3DCamera,
                                           bool useHDR = false, float scale = 1);
    void DestroyAvatar(MyAvatar* avatar);
    void RemoveFromList(MyAvatar* avatar);
    engine::Vector3 SlotPosition(int slot) const { return firstPos + deltaPos * static_cast<float>(slot); }
};

}  // namespace wc
