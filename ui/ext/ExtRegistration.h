#pragma once

namespace wc {

// Registers the template fields of the UI extension components (rich
// labels, frame-animated sprites, follow targets, HUD texts) and of the
// avatars' mirror-camera helper for bundle templates.
void RegisterUIExtensions();

}  // namespace wc
