/*
 * Connects an image view to the loader, with the view's weak reference naming the target both when
 * a load starts and when it is cancelled.
 */
#include <net/ImageViewLoading.h>

#include <ui/ImageView.h>

namespace net {

void setImage(ui::ImageView& view, std::optional<std::string_view> url,
              std::shared_ptr<gfx::Image> placeholder, ImageLoader::Completion completion,
              ImageLoader& loader) {
    // Held weakly so that the setter does not keep the view alive; an image arriving after the
    // view is gone is dropped.
    std::weak_ptr<ui::ImageView> weak = view.weakAs<ui::ImageView>();
    ImageLoader::Target target{weak, [weak](std::shared_ptr<gfx::Image> image) {
                                   if (auto strong = weak.lock())
                                       strong->setImage(std::move(image));
                               }};
    loader.setImage(target, url, std::move(placeholder), std::move(completion));
}

void cancelImageLoad(ui::ImageView& view, ImageLoader& loader) {
    loader.cancelLoad(view.weakAs<ui::ImageView>());
}

} // namespace net
