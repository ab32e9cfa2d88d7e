#include <foundation/ImageViewLoading.h>

#include <net/URLString.h>

#include <ui/ImageView.h>

#include <string>

namespace foundation {

void setImage(ui::ImageView& view, std::optional<std::string_view> url,
              std::shared_ptr<gfx::Image> placeholder, net::ImageLoader::Completion completion,
              net::ImageLoader& loader) {
    std::optional<std::string> address;
    if (url)
        address = net::httpURLFromString(*url);
    if (!address) {
        // Nothing to load: any load still running for the view goes, and the view is emptied.
        loader.cancelLoad(view.weakAs<ui::ImageView>());
        view.setImage(std::move(placeholder));
        view.setImage(nullptr);
        if (completion)
            completion(net::ImageLoader::Result{
                nullptr,
                net::ImageLoader::CacheType::None,
                net::HttpError{net::HttpError::Code::InvalidRequest, "no usable address"},
                {}});
        return;
    }
    std::weak_ptr<ui::ImageView> weak = view.weakAs<ui::ImageView>();
    net::ImageLoader::Target target{weak, [weak](std::shared_ptr<gfx::Image> image) {
                                        if (auto strong = weak.lock())
                                            strong->setImage(std::move(image));
                                    }};
    // Cached pictures show at once and are checked with the server by their cache headers.
    net::ImageLoader::LoadOptions options;
    options.refreshCached = true;
    loader.setImage(target, *address, std::move(placeholder), options, std::move(completion));
}

void cancelImageLoad(ui::ImageView& view, net::ImageLoader& loader) {
    loader.cancelLoad(view.weakAs<ui::ImageView>());
}

} // namespace foundation
