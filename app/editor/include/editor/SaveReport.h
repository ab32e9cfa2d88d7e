#pragma once

#include <functional>
#include <memory>

namespace gfx {
class Image;
}

namespace editor {

struct EditModel;

// The report of what a saved picture uses: one analytics event per feature value. Main thread.
class SaveReport {
public:
    // Runs a piece of work; empty: on the global queue.
    using Dispatch = std::function<void(std::function<void()>)>;

    // Background (`shown`: the picture the canvas shows behind the layers, none without one), canvas,
    // texts, stickers, resolution and shapes at once; the layers' edits afterwards through `dispatchEdits`,
    // from a copy of the document taken now, so that editing may go on meanwhile.
    static void send(const EditModel& document, const std::shared_ptr<gfx::Image>& shown,
                     const Dispatch& dispatchEdits);
    // The appearance setting in force.
    static void sendAppearance();
};

} // namespace editor
