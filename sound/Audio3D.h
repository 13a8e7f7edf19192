#pragma once
// One positional sound: the component of a scene object under
// "Sound3dRoot". Init asks for the clip's bundle ("sound/{name}.mirel3d");
// once the clip is there the object gets a fully positional audio source
// (linear roll-off between the distances, no doppler) that loops when the
// interval is 0, and otherwise plays again once the clip's length plus the
// interval has passed since its last start and it has stopped. It sounds
// until its object is destroyed.
#include <memory>
#include <string>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace wc {

class WWWLoaderBatch;

class Audio3D : public engine::Behaviour {
public:
    void Init(const std::string& clipName, float maxDistance, float minDistance, float interval);
    // Requests the clip's bundle at `path`; the batch's completion finds this
    // sound again through its object.
    void LoadAudioClip(const std::string& path);
    static void LoadAudioComplete(WWWLoaderBatch* batch);
    void OnClipAssetLoaded(std::shared_ptr<engine::AudioClip> clip);
    void Update() override;

    engine::Ref<engine::AudioSource> audioSource;
    std::shared_ptr<engine::AudioClip> audioClip;
    std::string clipName;
    float maxDistance = 0;
    float minDistance = 0;
    float interval = 0;
    float trackedTime = 0;
    bool isResLoaded = false;
    bool isPlayed = false;

private:
    float repeatAfter_ = 0;  // clip length + interval, from the first start
};

}  // namespace wc
