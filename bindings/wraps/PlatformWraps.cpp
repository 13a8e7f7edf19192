// The platform bridge, the device facade and the mini-game host facade.
#include <memory>
#include <string>

#include "bindings/wraps/Wraps.h"
#include "platform/MiniGameHelper.h"
#include "platform/PlatformSDK.h"
#include "platform/WDevice.h"
#include "engine/render/Math.h"

namespace wc::bind {
namespace {

// Both are process-wide (the login state, the device caches): "New" hands
// out the one instance, which the scripts never own.
auto SdkGetInstance() { return Unowned{&PlatformSDK::GetInstance()}; }
// Unowned carries the address of the one instance, so a call creates nothing and a script that
// drops its handle leaves the device object alive. WDeviceWrap uses this function twice, for
// GetInstance and for the constructor entry.
auto DevGetInstance() { return Unowned{&WDevice::GetInstance()}; }

}  // namespace

// Member function pointers go straight into Fn here, which works only while each &P::Name names
// exactly one function. Adding an overload of OpenPay, for example, would make &P::OpenPay
// ambiguous, and each form would then need a small wrapper such as those AsyncResLoaderWrap uses.
// The quoted name is what the scripts call, so it can stay fixed when the C++ method is renamed.
ClassReg PlatformSDKWrap() {
    using P = PlatformSDK;
    // The type is declared before LuaType::Of<P>() asks for it in the returned record; keep this
    // order when copying the pattern for a new class.
    LuaType::Declare<P>("PlatformSDK");
    // GetInstance and the constructor entry both run SdkGetInstance, so a script that constructs a
    // PlatformSDK twice holds two handles to one object and not two objects.
    return {LuaType::Of<P>(), LuaType::Root(), "PlatformSDK", false,
            {
                Fn<P, "SetPauseCallback", &P::SetPauseCallback>(),
                Fn<P, "SetRebackCallback", &P::SetRebackCallback>(),
                Fn<P, "GetInstance", &SdkGetInstance>(),
                Fn<P, "Free", &P::Free>(),
                Fn<P, "OpenLogin", &P::OpenLogin>(),
                Fn<P, "OpenYYBLogin", &P::OpenYYBLogin>(),
                Fn<P, "OpenPay", &P::OpenPay>(),
                Fn<P, "setUserInfo", &P::setUserInfo>(),
                Fn<P, "SendStatistic", &P::SendStatistic>(),
                Fn<P, "OpenUserPanel", &P::OpenUserPanel>(),
                Fn<P, "Logout", &P::Logout>(),
                Fn<P, "GetPlatForm", &P::GetPlatForm>(),
                Fn<P, "ShowLoadCircle", &P::ShowLoadCircle>(),
                Fn<P, "nativeLoginCallback", &P::nativeLoginCallback>(),
                Fn<P, "CheckClientUpdate", &P::CheckClientUpdate>(),
                Fn<P, "GetUserIPAddress", &P::GetUserIPAddress>(),
                Fn<P, "CallPlatformFunc", &P::CallPlatformFunc>(),
                Fn<P, "ReStartResourceUpdate", &P::ReStartResourceUpdate>(),
                Ctor<P, &SdkGetInstance>(),
                ToStringFn(),
                ClassTypeEntry<P>(),
            }};
}

// Lua compares string keys by exact case, and this table mixes styles (getDeviceId beside
// GetPackageName), so tidying a quoted name would break the scripts that use it.
ClassReg WDeviceWrap() {
    using D = WDevice;
    LuaType::Declare<D>("WDevice");
    // As with PlatformSDK, constructing a WDevice from a script yields the shared instance, here
    // through DevGetInstance.
    return {LuaType::Of<D>(), LuaType::Root(), "WDevice", false,
            {
                Fn<D, "getTargetPlatform", &D::getTargetPlatform>(),
                Fn<D, "GetInstance", &DevGetInstance>(),
                Fn<D, "getDeviceId", &D::getDeviceId>(),
                Fn<D, "isWifiConnected", &D::isWifiConnected>(),
                Fn<D, "jumpToLink", &D::jumpToLink>(),
                Fn<D, "getMacAddress", &D::getMacAddress>(),
                Fn<D, "getDeviceSystemInfo", &D::getDeviceSystemInfo>(),
                Fn<D, "getDeviceModel", &D::getDeviceModel>(),
                Fn<D, "GetPlatForm", &D::GetPlatForm>(),
                Fn<D, "GetPackageName", &D::GetPackageName>(),
                Fn<D, "GetLocalResVersion", &D::GetLocalResVersion>(),
                Fn<D, "PostUploadLog", &D::PostUploadLog>(),
                Fn<D, "PostUploadLogcat", &D::PostUploadLogcat>(),
                Fn<D, "getLocalLanguage", &D::getLocalLanguage>(),
                Fn<D, "saveLanguage", &D::saveLanguage>(),
                Fn<D, "getSystemLanguage", &D::getSystemLanguage>(),
                Ctor<D, &DevGetInstance>(),
                ToStringFn(),
                ClassTypeEntry<D>(),
            }};
}

// Unlike the two tables above, this one has neither a constructor nor a GetInstance entry, so it
// gives the scripts no way to make or fetch a WXHelper object.
ClassReg WXHelperWrap() {
    using W = WXHelper;
    LuaType::Declare<W>("WXHelper");
    // The record differs in shape too: nullptr stands where the others pass LuaType::Root(), the
    // flag is true, and there is no ToStringFn entry.
    return {LuaType::Of<W>(), nullptr, "WXHelper", true,
            {
                Fn<W, "GetWxDeviceMemory", &W::GetWxDeviceMemory>(),
                Fn<W, "GetMenuButtonBoundingRect", &W::GetMenuButtonBoundingRect>(),
                Fn<W, "SetPreferredFramesPerSecond", &W::SetPreferredFramesPerSecond>(),
                Fn<W, "GetPixelRatio", &W::GetPixelRatio>(),
                Fn<W, "GetWxScreenWidth", &W::GetWxScreenWidth>(),
                Fn<W, "GetWxScreenHeight", &W::GetWxScreenHeight>(),
                Fn<W, "SetOnShareAppMessage", &W::SetOnShareAppMessage>(),
                Fn<W, "ShowRestartPanel", &W::ShowRestartPanel>(),
                Fn<W, "RestartMiniProgram", &W::RestartMiniProgram>(),
                Fn<W, "ShowLoading", &W::ShowLoading>(),
                Fn<W, "HideLoading", &W::HideLoading>(),
                Fn<W, "ClearWXCache", &W::ClearWXCache>(),
                Fn<W, "BeginWxResPreload", &W::BeginWxResPreload>(),
                Fn<W, "StartGetUserInfo", &W::StartGetUserInfo>(),
                Fn<W, "OpenCustomerServiceChat", &W::OpenCustomerServiceChat>(),
                Fn<W, "OpenCustomerServiceConversation", &W::OpenCustomerServiceConversation>(),
                Fn<W, "SetClipboardData", &W::SetClipboardData>(),
                Fn<W, "GetHostName", &W::GetHostName>(),
                Fn<W, "GetHostVersion", &W::GetHostVersion>(),
                Fn<W, "CheckTTScene", &W::CheckTTScene>(),
                Fn<W, "NavigateToScene", &W::NavigateToScene>(),
                Fn<W, "SensitiveWordCheck", &W::SensitiveWordCheck>(),
                Fn<W, "AddShortcut", &W::AddShortcut>(),
                Fn<W, "QueryShortcut", &W::QueryShortcut>(),
                ClassTypeEntry<W>(),
            }};
}

}  // namespace wc::bind
