/*
 * Fetches one clip from its bundle and plays it from the object's own audio source. Init starts
 * the request, the static LoadAudioComplete finds the component again through its game object, and
 * OnClipAssetLoaded builds the source and sets isResLoaded. Until then Update returns at once;
 * afterwards it starts the clip when its samples are loaded and handles the repeats.
 */
#include "sound/Audio3D.h"

#include <any>

#include "core/util/Util.h"
#include "engine/audio/AudioClipData.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "resource/bundle/BatchManager.h"
#include "sound/SoundRequest.h"

namespace wc {

void Audio3D::Init(const std::string& name, float maxDist, float minDist, float repeatInterval) {
    clipName = name;
    maxDistance = maxDist;
    minDistance = minDist;
    interval = repeatInterval;
    if (clipName.empty()) return;
    // Positional sounds always come from the fixed "sound" folder.
    std::string path = SoundBundlePath("sound", clipName);
    if (!path.empty()) LoadAudioClip(path);
}

void Audio3D::LoadAudioClip(const std::string& path) {
    auto& manager = BatchManager::instance();
    WWWLoaderBatch* batch = manager.CreateBatchLoader(&Audio3D::LoadAudioComplete, nullptr, false);
    batch->SetBatchName("LoadAudioClip:" + path);
    WWWLoader* loader =
        manager.AddDependentLoaderToBatch(batch, path, nullptr, nullptr, AssetPRI::DownloadPRI_Common, false);
    if (loader) {
        // The loader is shared by every request of this bundle: ours is the
        // entry at the index the batch records.
        batch->batchParams().push_back(static_cast<int>(loader->assetParams().size()));
        loader->assetParams().push_back(engine::Ref<engine::GameObject>(gameObject()));
    }
    batch->CmpInsertElementToBatch();
}

void Audio3D::LoadAudioComplete(WWWLoaderBatch* batch) {
    if (!WWWLoaderBatch::CheckBatchValid(batch)) return;
    WWWLoader* loader = batch->dependentLoaderQueue().front();
    engine::GameObject* owner = nullptr;
    // One entry was appended, so one is asked for. The reference yields null when the object is
    // gone by now; the clip is then not loaded, but the batch count below is still given back.
    if (const int* start = RequestStart(batch, loader, 1)) {
        if (auto* ref = std::any_cast<engine::Ref<engine::GameObject>>(&loader->assetParams()[*start]))
            owner = ref->get();
    }
    Audio3D* self = owner ? owner->GetComponent<Audio3D>() : nullptr;
    if (self) {
        auto clip = std::dynamic_pointer_cast<engine::AudioClip>(
            loader->Load(AssetNameOf(self->clipName), engine::AssetType::AudioClip));
        if (clip) {
            engine::AudioClipData::Load(clip);
            self->OnClipAssetLoaded(std::move(clip));
        }
    }
    batch->SetBatchRefCount(batch->BatchRefCount() - 1);
}

void Audio3D::OnClipAssetLoaded(std::shared_ptr<engine::AudioClip> clip) {
    engine::GameObject* owner = gameObject();
    if (!owner) return;
    engine::AudioSource* source = owner->AddComponent<engine::AudioSource>();
    if (!source) return;
    audioClip = std::move(clip);
    source->set_clip(audioClip);
    source->set_spatialBlend(1);
    source->set_maxDistance(maxDistance);
    source->set_minDistance(minDistance);
    source->set_dopplerLevel(0);
    source->set_rolloffMode(engine::AudioRolloffMode::Linear);
    // An interval of 0 loops inside the source, which then goes on playing, so the repeat branch
    // in Update stays idle.
    source->set_loop(interval == 0);
    audioSource = source;
    isResLoaded = true;
}

void Audio3D::Update() {
    if (!isResLoaded) return;
    engine::AudioSource* source = audioSource.get();
    if (!source || !audioClip) return;
    const bool loaded = audioClip->loadState() == engine::AudioDataLoadState::Loaded;
    if (!isPlayed && loaded) {
        source->Play();
        isPlayed = true;
        // The clip's length is known once its samples are.
        repeatAfter_ = engine::AudioClipData::Length(*audioClip) + interval;
    }
    // A clip of 2 seconds with an interval of 3 gives repeatAfter_ 5: the first frame with
    // trackedTime above 5 and a silent source starts it again. The timer is reset even if the
    // samples are not loaded, so the next try waits a full period.
    if (isPlayed && trackedTime > repeatAfter_ && !source->isPlaying()) {
        if (loaded) source->Play();
        trackedTime = 0;
    }
    trackedTime += engine::Time::deltaTime();
}

}  // namespace wc
