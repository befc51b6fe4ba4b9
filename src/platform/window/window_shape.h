#pragma once
// The game window's shape for a form: the background's region, less the
// pixels of the skin (the form's drag control) in the lime key colour, in
// device pixels at the window's factor.
#include <vector>

#include "assets/packed_picture.h"
#include "platform/window/shape.h"
#include "ui/form.h"

namespace platform {

// `region`: the region's rectangles in window pixels; `skin`: the skin's
// packed picture, drawn for `skinFactor` (which divides `scale`), whose
// see-through runs are its lime pixels, or nullptr for the region alone. The
// shape is worked out at the skin's own factor and its rectangles enlarged
// to `scale`: from the 1x skin it is the 1x shape scaled, and from a skin
// whose lime pixels are whole blocks of the 1x ones it is the same.
std::vector<ShapeRect> windowShape(const ui::Form& form, const std::vector<ShapeRect>& region,
                                   const assets::PackedPicture* skin, int skinFactor, int scale);

}  // namespace platform
