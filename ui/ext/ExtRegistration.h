#pragma once

namespace wc {

// Registers the template fields of the UI extension components (rich
// labels, frame-animated sprites, follow targets, HUD texts) and of the
// avatars' mirror-camera helper for bundle templates.
void RegisterUIExtensions();
// The depth helper, the polygon widget and the small helpers.
void RegisterSmallWidgets();

}  // namespace wc
