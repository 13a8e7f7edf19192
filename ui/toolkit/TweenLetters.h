#pragma once
// Letter tweens on a label. TweenLetters moves, turns, scales and fades
// each letter from its own offset into place, one after another (in order,
// reversed or shuffled, overlapping); TweenColorLetters cycles each letter's
// colour through a list of colours, one letter after the next. Both work
// on the label's vertices right after it fills them.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/MathColor.h"
#include "ui/toolkit/UITweener.h"
#include "ui/toolkit/UIWidget.h"

namespace wc {

class UILabel;

// The random numbers of the letter tweens (offsets, shuffles, durations);
// tests seed it.
std::mt19937& LetterRandom();

class TweenLetters : public engine::Cloneable<TweenLetters, UITweener> {
public:
    static constexpr const char* kTypeName = "TweenLetters";
    enum class AnimationLetterOrder { Forward = 0, Reverse = 1, Random = 2 };

    struct LetterProperties {
        float start = 0;
        float duration = 0;
        engine::Vector2 offset{};
    };

    class AnimationProperties {
    public:
        AnimationLetterOrder animationOrder = AnimationLetterOrder::Random;
        float overlap = 0.5f;
        bool randomDurations = false;
        engine::Vector2 randomness{0.25f, 0.75f};
        engine::Vector2 offsetRange{0, 0};
        engine::Vector3 pos{0, 0, 0};
        engine::Vector3 rot{0, 0, 0};  // degrees
        engine::Vector3 scale{1, 1, 1};
        float alpha = 1;
    };

    bool PingPong = false;
    AnimationProperties animationProp;
    float factor = 0;

    static TweenLetters* BeginTween(engine::GameObject* go, float duration, TweenType method, Style style,
                                    AnimationLetterOrder order, float overlap, bool randomDurations,
                                    engine::Vector2 randomness, engine::Vector2 offsetRange, engine::Vector3 pos,
                                    engine::Vector3 rot, engine::Vector3 scale, float alpha);

    void OnEnable() override;
    void OnDisable() override;
    void OnPostFill(UIWidget* widget, int bufferOffset, BetterListVector3& verts, BetterListVector2& uvs,
                    BetterListColor32& cols);

    const std::vector<int>& letterOrder() const { return mLetterOrder; }
    const std::vector<LetterProperties>& letters() const { return mLetter; }

protected:
    void OnUpdate(float value, bool isFinished) override;

private:
    UILabel* label();
    void SetLetterOrder(int n);
    void GetLetterDuration(int n);
    engine::Ref<engine::Component> mLabel;
    int mVertexCount = -1;
    std::vector<int> mLetterOrder;
    std::vector<LetterProperties> mLetter;
};

class TweenColorLetters : public engine::Cloneable<TweenColorLetters, engine::Behaviour> {
public:
    enum class AnimationLetterOrder { Forward = 0, Reverse = 1, Random = 2 };

    AnimationLetterOrder animationOrder = AnimationLetterOrder::Random;
    float duration = 1;
    float overlap = 0.5f;  // kept setting; the cycle does not read it
    std::vector<engine::Color> color;

    static TweenColorLetters* BeginColorTween(engine::GameObject* go, float duration, AnimationLetterOrder order,
                                              const std::vector<engine::Color>& colors);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnPostFill(UIWidget* widget, int bufferOffset, BetterListVector3& verts, BetterListVector2& uvs,
                    BetterListColor32& cols);

    const std::vector<int>& letterOrder() const { return mLetterOrder; }

private:
    UILabel* label();
    engine::Ref<engine::Component> mLabel;
    int mVertexCount = -1;
    std::vector<int> mLetterOrder;
    std::vector<double> mLetter;  // start of each letter's current cycle
};

}  // namespace wc
