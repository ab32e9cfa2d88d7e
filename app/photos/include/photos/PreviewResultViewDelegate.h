#pragma once

#include <photos/ResultImageStatus.h>

#include <optional>

namespace photos {

class PreviewResultView;

// Decides about taps on the preview's tiles. Held weakly.
class PreviewResultViewDelegate {
public:
    virtual ~PreviewResultViewDelegate() = default;
    // The user asked for a preview of the selected result.
    virtual void showPreview(PreviewResultView&, int /*index*/) {}
    // Whether a tapped tile may become the selection.
    virtual bool shouldSelect(PreviewResultView&, int /*index*/, std::optional<ResultImageStatus>) {
        return true;
    }
    virtual void didSelect(PreviewResultView&, int /*index*/) {}
};

} // namespace photos
