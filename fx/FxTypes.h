#pragma once
// How long an effect template stays loaded and which detail levels of an
// effect are switched off; shared by the manager, its instances and the
// scene effects.
#include <cstdint>

namespace wc {

enum class FxWeight : std::int32_t {
    // The template is kept until everything is cleared.
    DontDestroyOnLoad = 0,
    // The template expires and goes on ordinary clears.
    DestroyOnLoad = 1,
    // Shown in windows: never a budget placeholder, never pooled; expires
    // like DestroyOnLoad.
    UI = 2,
};

enum class FxHideStrategy : std::int32_t {
    HideHighLevel = 0,
    HideMiddleLevel = 1,
    NotHide = 2,
    NotPlay = 3,
};

}  // namespace wc
