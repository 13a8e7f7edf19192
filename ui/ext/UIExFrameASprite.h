#pragma once
// A sprite that cycles through sprite names of one atlas at a fixed
// interval: once (stopping on the last frame), looping, or not at all.
// Windows, scripts and the rich-text label's inline animations use it; a
// frame-effect sprite asks the atlas hook for a frame-effect atlas.
#include <string>
#include <vector>

#include "ui/toolkit/UISprite.h"

namespace wc {

class UIExFrameASprite : public UISprite {
public:
    enum class PlayStyle { Once = 0, Loop = 1, None = 2 };

    std::vector<std::string> mSprites;
    PlayStyle mPlayStyle = PlayStyle::Loop;
    float mIntervalSec = 0.3333f;
    int currentFrame = 0;
    int delTime = 0;  // kept field; stepping does not read it
    float mSecTime = 0;
    bool mStopPlaying = false;
    int mSpriteCount = 0;
    bool frameEffect = false;

    std::shared_ptr<engine::Component> Clone() const override;

    // Null without a parent.
    static UIExFrameASprite* Create(const std::string& name, engine::GameObject* parent, const std::string& atlas,
                                    const std::string& sprite);
    // Frames "001" .. frameCount ("{0:000}") of a frame-effect atlas, 0.15 s each.
    static UIExFrameASprite* CreateFrameEffect(const std::string& name, engine::GameObject* parent,
                                               const std::string& atlas, int frameCount);

    void AddSprite(const std::string& name);
    // The sprite's own clear, then no frames.
    void Clear();
    void SetIntervalSec(float seconds);
    PlayStyle playStyle() const { return mPlayStyle; }
    void set_playStyle(PlayStyle style);
    // Writing a size keeps it: the sprite is no longer resized to its frame.
    void set_width(int value) override;
    void set_height(int value) override;

    void InitAtlas() override;
    void OnUpdate() override;
    void Awake() override;

protected:
    void OnStart() override;

private:
    void SetUpAtlas(UIAtlas* got);
};

}  // namespace wc
