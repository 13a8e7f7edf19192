#pragma once

namespace wc {

// Registers the template fields of the UI extension components (rich
// labels, frame-animated sprites) for bundle templates.
void RegisterUIExtensions();

}  // namespace wc
