/*
 * Steps a sprite through a list of names by adding up frame time, and fetches its atlas by a route
 * that depends on play mode and asynchronous decoding. The two factory functions build the object
 * and AddSprite fills the list; OnUpdate then swaps the sprite name when the interval has passed.
 * Stepping runs on mSpriteCount, a cached list size that AddSprite and OnStart refresh, so code
 * that writes mSprites directly must do so before the start or add through AddSprite.
 */
#include "ui/ext/UIExFrameASprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/time/Time.h"
#include "resource/bundle/ResCommon.h"
#include "ui/toolkit/BrimTools.h"
#include "ui/toolkit/UIHelper.h"
#include "ui/toolkit/UILoader.h"

namespace wc {

std::shared_ptr<engine::Component> UIExFrameASprite::Clone() const {
    auto c = std::make_shared<UIExFrameASprite>();
    c->CopySpriteFields(*this);
    // The playback position, stop flag and count are left at their defaults, so a copy starts at
    // frame 0 and its OnStart recounts the list.
    c->mSprites = mSprites;
    c->mPlayStyle = mPlayStyle;
    c->mIntervalSec = mIntervalSec;
    c->frameEffect = frameEffect;
    return c;
}

UIExFrameASprite* UIExFrameASprite::Create(const std::string& name, engine::GameObject* parent,
                                           const std::string& atlas, const std::string& sprite) {
    if (!parent) return nullptr;
    engine::GameObject* go = engine::GameObject::Create(name);
    engine::Transform* t = go->transform();
    t->SetParent(parent->transform(), false);
    t->set_localPosition(engine::Vector3::zero());
    t->set_localRotation(engine::Quaternion::identity());
    t->set_localScale(engine::Vector3::one());
    go->set_layer(parent->layer());
    auto* sp = go->AddComponent<UIExFrameASprite>();
    sp->PerfectAfterLoad = true;
    sp->ignoreBatch = true;
    sp->set_AtlasName(atlas);
    sp->set_spriteName(sprite);
    sp->set_depth(BrimTools::CalculateNextDepth(parent));
    sp->mIntervalSec = 0.3f;
    return sp;
}

UIExFrameASprite* UIExFrameASprite::CreateFrameEffect(const std::string& name, engine::GameObject* parent,
                                                      const std::string& atlas, int frameCount) {
    UIExFrameASprite* sp = Create("Sprite", parent, "", "");
    if (!sp) return nullptr;
    sp->gameObject()->set_name(name);
    // InitAtlas passes this flag on with the atlas name, so it is set before the name.
    sp->frameEffect = true;
    sp->set_AtlasName(atlas);
    sp->mIntervalSec = 0.15f;
    char buf[16];
    for (int i = 1; i <= frameCount; ++i) {
        // Pads to three digits: 7 becomes "007". A frameCount of zero or less adds no frames.
        std::snprintf(buf, sizeof buf, "%03d", i);
        sp->AddSprite(buf);
    }
    return sp;
}

void UIExFrameASprite::AddSprite(const std::string& name) {
    // The first frame is special. A sprite already showing "a" that gets AddSprite("b") ends with
    // {a, b}, because the shown name becomes frame 0. Without a name, the new one is shown at once
    // and is frame 0 itself.
    if (mSprites.empty()) {
        if (!mSpriteName.empty())
            mSprites.push_back(mSpriteName);
        else
            set_spriteName(name);
    }
    mSprites.push_back(name);
    mSpriteCount = static_cast<int>(mSprites.size());
}

void UIExFrameASprite::Clear() {
    UISprite::Clear();
    mSprites.clear();
}

// A NaN interval would make the comparison in OnUpdate false for good and freeze the animation, so
// non-finite values fall back to the default.
void UIExFrameASprite::SetIntervalSec(float seconds) { mIntervalSec = std::isfinite(seconds) ? seconds : 0.3333f; }

void UIExFrameASprite::set_playStyle(PlayStyle style) {
    mPlayStyle = style;
    // Choosing a style restarts a finished run but leaves currentFrame alone; a caller that wants
    // frame 0 sets it as well.
    mStopPlaying = false;
}

void UIExFrameASprite::set_width(int value) {
    PerfectAfterLoad = false;
    UISprite::set_width(value);
}

void UIExFrameASprite::set_height(int value) {
    PerfectAfterLoad = false;
    UISprite::set_height(value);
}

void UIExFrameASprite::Awake() {
    // InitAtlas returns early while it holds an atlas that is not dirty; dropping the reference
    // makes it fetch by name.
    mAtlas = nullptr;
    UISprite::Awake();
}

void UIExFrameASprite::OnStart() {
    UISprite::OnStart();
    mSpriteCount = static_cast<int>(mSprites.size());
}

void UIExFrameASprite::OnUpdate() {
    UISprite::OnUpdate();
    if (mSprites.empty() || mStopPlaying || mPlayStyle == PlayStyle::None || mSpriteCount < 2) return;
    mSecTime += engine::Time::deltaTime();
    if (!(mSecTime > mIntervalSec)) return;
    // The remainder is dropped and one update moves one frame at most: with 0.1 s updates and a
    // 0.15 s interval, the frame changes every 0.2 s.
    mSecTime = 0;
    ++currentFrame;
    // With 3 frames, stepping from frame 2 gives 3: Loop goes to 0, while Once returns to 2 and
    // stops.
    if (currentFrame >= mSpriteCount) {
        if (mPlayStyle == PlayStyle::Loop) {
            currentFrame = 0;
        } else {
            mStopPlaying = true;
            currentFrame = mSpriteCount - 1;
        }
    }
    // mSprites is public and may have shrunk since it was counted, so the index is checked against
    // the real size.
    if (currentFrame >= 0 && currentFrame < static_cast<int>(mSprites.size())) set_spriteName(mSprites[currentFrame]);
}

void UIExFrameASprite::SetUpAtlas(UIAtlas* got) {
    // Null means nothing was delivered on this call, and the present atlas stays.
    if (!got) return;
    set_atlas(got);
    InitAfterLoadAtlas();
}

void UIExFrameASprite::InitAtlas() {
    if (mAtlasName.empty() || (mAtlas.get() && !dirty)) return;
    ResCommon& hub = ResCommon::instance();
    if (!mPlayMode) {
        SetUpAtlas(UILoader::instance().GetAtlas(gameObject(), mAtlasName, nullptr, frameEffect));
    } else if (UIHelper::UIUseAsynDecode) {
        // As for every sprite, an unset decode check counts as decoding: the
        // resource service hands the atlas over itself.
        if (!hub.checkDecodingAtlas || hub.checkDecodingAtlas(this)) return;
        if (hub.getAtlas) SetUpAtlas(hub.getAtlas(gameObject(), mAtlasName, nullptr, frameEffect));
    } else if (hub.getAtlas) {
        // The callback can run after the sprite has gone, so it holds a Ref and checks it before
        // asking the hook again for the atlas.
        engine::Ref<UIExFrameASprite> self(this);
        const std::string name = mAtlasName;
        auto done = [self, name]() {
            UIExFrameASprite* sp = self.get();
            if (!sp || !sp->gameObject()) return;
            ResCommon& h = ResCommon::instance();
            if (h.getAtlas) sp->SetUpAtlas(h.getAtlas(sp->gameObject(), name, nullptr, sp->frameEffect));
        };
        SetUpAtlas(hub.getAtlas(gameObject(), mAtlasName, done, frameEffect));
    }
}

}  // namespace wc
