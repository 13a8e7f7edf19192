// Template fields of the UI extension components, so window templates in
// bundles may hold rich labels, frame-animated sprites and follow targets.
#include "ui/ext/ExtRegistration.h"

#include "engine/assets/ComponentRegistry.h"
#include "ui/ext/HUDText.h"
#include "ui/ext/UIExFrameASprite.h"
#include "ui/ext/UIFollowTarget.h"
#include "ui/ext/UIRichlabel.h"
#include "ui/manager/AvatarReflectionCamHelper.h"
#include "ui/toolkit/ToolkitFields.h"

namespace wc {

// Each description is filled completely, shared base fields first and then the component's own,
// before Register receives it.
void RegisterUIExtensions() {
    using engine::ComponentRegistry;
    using engine::Describe;
    using H = UIHAlign;
    Describe<UIRichlabel> rich("UIRichlabel");
    // The label holds its text as UTF-16 while templates carry UTF-8, so mText needs a converter
    // for each direction. The alignment is written by name and mapped to the enum value.
    WidgetFields(rich)
        .Field("mLineInterval", &UIRichlabel::mLineInterval, 2)
        .Range(-10000, 10000)
        .Converted("mText", &UIRichlabel::mText, std::string(),
                   std::function<std::string(const std::u16string&)>(BrimText::ToUtf8),
                   std::function<std::u16string(const std::string&)>(
                       [](const std::string& s) { return BrimText::FromUtf8(s); }))
        .Enum("mAlign", &UIRichlabel::mAlign, H::UIAlign_AtCenter,
              {{"UIAlign_AtDefault", H::UIAlign_AtDefault}, {"UIAlign_AtCenter", H::UIAlign_AtCenter},
               {"UIAlign_AtLeft", H::UIAlign_AtLeft}, {"UIAlign_AtRight", H::UIAlign_AtRight}});
    ComponentRegistry::Register(rich);

    using PS = UIExFrameASprite::PlayStyle;
    // The default interval of 0.3333 seconds shows about three frames per second. The range allows
    // 0 up to 86400 seconds, which is one day.
    Describe<UIExFrameASprite> frames("UIExFrameASprite");
    SpriteFields(frames)
        .Field("mSprites", &UIExFrameASprite::mSprites, std::vector<std::string>())
        .Enum("mPlayStyle", &UIExFrameASprite::mPlayStyle, PS::Loop,
              {{"Once", PS::Once}, {"Loop", PS::Loop}, {"None", PS::None}})
        .Field("mIntervalSec", &UIExFrameASprite::mIntervalSec, 0.3333f)
        .Range(0, 86400)
        .Field("frameEffect", &UIExFrameASprite::frameEffect, false);
    ComponentRegistry::Register(frames);
    // These components describe their own fields in their own functions; this call only has to
    // reach them, or templates could not fill those fields.
    RegisterFollowTarget();
    RegisterHUDText();
    RegisterAvatarReflectionCamHelper();
    RegisterSmallWidgets();
}

}  // namespace wc
