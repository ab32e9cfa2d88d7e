#pragma once

#include <memory>
#include <optional>
#include <string>

namespace gfx {
class Image;
}

namespace photos {

class PreviewResultView;

// Supplies the preview's result URLs and the original photo. Held weakly.
class PreviewResultViewDataSource {
public:
    virtual ~PreviewResultViewDataSource() = default;
    virtual std::optional<std::string> resultURL(PreviewResultView&, int /*index*/) { return std::nullopt; }
    virtual std::shared_ptr<gfx::Image> originalImage(PreviewResultView&) { return nullptr; }
};

} // namespace photos
