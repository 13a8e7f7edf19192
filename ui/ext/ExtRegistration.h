#pragma once

namespace wc {

// Registers the template fields of the UI extension components (rich
// labels, frame-animated sprites) for bundle templates.
void RegisterUIExtensions();
// The depth helper, the polygon widget and the small helpers.
void RegisterSmallWidgets();

}  // namespace wc
