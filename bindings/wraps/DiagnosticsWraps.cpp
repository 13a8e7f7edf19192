// The diagnostics component and the small platform services: idle sleep, the
// image picker, notices and the voice recorder's results.
#include <memory>
#include <string>

#include "bindings/wraps/Wraps.h"
#include "diagnostics/StatHelper.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "platform/CSSleepManager.h"
#include "platform/ImagePicker.h"
#include "platform/SoundRecorder.h"
#include "ui/toolkit/UITexture.h"

namespace wc::bind {
namespace {

// Process-wide services: "New" and GetInstance hand out the one instance,
// which the scripts never own.
auto SleepGetInstance() { return Unowned{&CSSleepManager::GetInstance()}; }
auto PickerGetInstance() { return Unowned{&ImagePicker::GetInstance()}; }
auto RecorderGetInstance() { return Unowned{&SoundRecorder::GetInstance()}; }
// Unlike the services above, each call makes a new NoticePush and shares its ownership, so it
// lives as long as some holder keeps the pointer.
std::shared_ptr<NoticePush> NoticeNew() { return std::make_shared<NoticePush>(); }

// StatHelper is declared as a Behaviour in StatHelperWrap, so it goes out as a plain pointer like
// other engine objects and not wrapped in Unowned.
StatHelper* StatInstance() { return StatHelper::Instance(); }

HostObject PickerReadFileByPath(const std::string& path) { return HostObject::Shared(ImagePicker::ReadFileByPath(path)); }

// The widget as the picker sees it: alive while the widget and its object
// are, its main texture replaced on load.
ImagePicker::TextureTarget TargetOf(UITexture* widget) {
    ImagePicker::TextureTarget target;
    // A null widget still gives a usable target: it reports itself dead, and replace stays unset.
    // The holder of a target must therefore ask alive before calling replace.
    if (!widget) {
        target.alive = [] { return false; };
        return target;
    }
    // The weak pointer lets the picker keep the target through a slow load without keeping the
    // widget itself in memory.
    std::weak_ptr<engine::Object> alive = widget->weak_from_this();
    target.alive = [alive, widget] {
        // The lock is tested before the raw widget pointer is used, and it holds the widget in
        // memory until the checks are done. A destroyed object can still have owners, so the
        // destroyed flags of the widget and its scene object are asked as well.
        auto held = alive.lock();
        return held && !widget->IsDestroyed() && widget->gameObject() && !widget->gameObject()->IsDestroyed();
    };
    // Only the raw pointer is captured and nothing is checked here, so replace may run only
    // straight after alive has returned true.
    target.replace = [widget](std::shared_ptr<engine::Texture2D> texture) { widget->set_mainTexture(std::move(texture)); };
    return target;
}

// The widget may be null: TargetOf turns it into a target that is never alive, so the picker needs
// no null case of its own.
void PickerReadFileByWWW(ImagePicker& picker, const std::string& path, UITexture* widget) {
    picker.ReadFileByWWW(path, TargetOf(widget));
}
void PickerReadFileByWWWCallback(ImagePicker& picker, const std::string& path, UITexture* widget, LuaFunctionPtr fn) {
    picker.ReadFileByWWWCallback(path, TargetOf(widget), std::move(fn));
}
// The optional keeps "no file was picked" apart from an empty path, and it reaches the picker
// unchanged.
void PickerOnPickFinish(ImagePicker& picker, const std::optional<std::string>& file) { picker.OnPickFinish(file); }

}  // namespace

// The type is declared before LuaType::Of is used to build the record, an order the wraps in this
// file share.
ClassReg NoticePushWrap() {
    using N = NoticePush;
    LuaType::Declare<N>("NoticePush");
    return {LuaType::Of<N>(), LuaType::Root(), "NoticePush", false,
            {
                Fn<N, "scheduleNotification", &N::scheduleNotification>(),
                Ctor<N, &NoticeNew>(),
                ToStringFn(),
                ClassTypeEntry<N>(),
            }};
}

// The constructor entry and GetInstance use the same function, so a script that "makes" a picker
// gets the one that others already use, along with its state.
ClassReg ImagePickerWrap() {
    using I = ImagePicker;
    LuaType::Declare<I>("ImagePicker");
    return {LuaType::Of<I>(), LuaType::Root(), "ImagePicker", false,
            {
                Fn<I, "GetInstance", &PickerGetInstance>(),
                Fn<I, "Free", &I::Free>(),
                Fn<I, "OpenPhotoLibrary", &I::OpenPhotoLibrary>(),
                Fn<I, "OpenCamera", &I::OpenCamera>(),
                Fn<I, "OnPickFinish", &PickerOnPickFinish>(),
                Fn<I, "ResizeJpegImage", &I::ResizeJpegImage>(),
                Fn<I, "ReadFileByPath", &PickerReadFileByPath>(),
                Fn<I, "ReadFileByWWW", &PickerReadFileByWWW>(),
                Fn<I, "ReadFileByWWWCallback", &PickerReadFileByWWWCallback>(),
                Fn<I, "getTempPath", &I::getTempPath>(),
                Ctor<I, &PickerGetInstance>(),
                ToStringFn(),
                ClassTypeEntry<I>(),
            }};
}

ClassReg SoundRecorderWrap() {
    using S = SoundRecorder;
    LuaType::Declare<S>("SoundRecorder");
    return {LuaType::Of<S>(), LuaType::Root(), "SoundRecorder", false,
            {
                Fn<S, "GetInstance", &RecorderGetInstance>(),
                Ctor<S, &RecorderGetInstance>(),
                ToStringFn(),
                ClassTypeEntry<S>(),
            }};
}

// There is no constructor entry here, so GetInstance is the one way this table gives a script the
// manager.
ClassReg CSSleepManagerWrap() {
    using C = CSSleepManager;
    LuaType::Declare<C>("CSSleepManager");
    return {LuaType::Of<C>(), LuaType::Root(), "CSSleepManager", false,
            {
                Fn<C, "GetInstance", &SleepGetInstance>(),
                Fn<C, "StartSleepManager", &C::StartSleepManager>(),
                ToStringFn(),
                ClassTypeEntry<C>(),
            }};
}

// The base is named twice, in Declare and in the returned record, and the two must agree.
ClassReg StatHelperWrap() {
    using S = StatHelper;
    LuaType::Declare<S, engine::Behaviour>("StatHelper");
    return {LuaType::Of<S>(), LuaType::Of<engine::Behaviour>(), "StatHelper", false,
            {
                Fn<S, "Instance", &StatInstance>(),
                Fn<S, "BeginSample", &S::BeginSample>(),
                Fn<S, "EndSample", &S::EndSample>(),
                Fn<S, "upLoadError", &S::upLoadError>(),
                Fn<S, "GetOpenLogDebug", &S::GetOpenLogDebug>(),
                EqEntry<S>(),
                ToStringFn(),
                ClassTypeEntry<S>(),
            }};
}

}  // namespace wc::bind
