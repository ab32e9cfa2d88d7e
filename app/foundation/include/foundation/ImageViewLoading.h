#pragma once

#include <net/ImageLoader.h>

#include <memory>
#include <optional>
#include <string_view>

namespace ui {
class ImageView;
}

namespace foundation {

// Remote pictures in image views. Main thread.
//
// setImage() shows `placeholder` in the view at once, then the image at `url`
// when it arrives (from the loader's caches or a download); a failed load
// leaves the placeholder. A new load into the same view cancels the one
// before it (a reused list cell never shows its old picture late), and a view
// released meanwhile is left alone. `completion` runs on the main thread at
// the end of the load, successful or not, also when the view is gone; not
// when the load was replaced or cancelled. Without an address, or with one
// that is no URL even percent-encoded, the view is emptied (after showing
// the placeholder) and `completion` runs at once.
void setImage(ui::ImageView& view, std::optional<std::string_view> url,
              std::shared_ptr<gfx::Image> placeholder = {}, net::ImageLoader::Completion completion = {},
              net::ImageLoader& loader = net::ImageLoader::shared());

// Cancels the load running for the view, if any (its completion never runs).
void cancelImageLoad(ui::ImageView& view, net::ImageLoader& loader = net::ImageLoader::shared());

} // namespace foundation
