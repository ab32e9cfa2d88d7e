#include <foundation/ImageViewLoading.h>

#include <ui/ImageView.h>

namespace foundation {

void setImage(ui::ImageView& view, std::optional<std::string_view> url,
              std::shared_ptr<gfx::Image> placeholder, net::ImageLoader::Completion completion,
              net::ImageLoader& loader) {
    std::weak_ptr<ui::ImageView> weak = view.weakAs<ui::ImageView>();
    net::ImageLoader::Target target{weak, [weak](std::shared_ptr<gfx::Image> image) {
                                        if (auto strong = weak.lock())
                                            strong->setImage(std::move(image));
                                    }};
    loader.setImage(target, url, std::move(placeholder), std::move(completion));
}

void cancelImageLoad(ui::ImageView& view, net::ImageLoader& loader) {
    loader.cancelLoad(view.weakAs<ui::ImageView>());
}

} // namespace foundation
