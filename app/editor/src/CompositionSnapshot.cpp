/*
 * Gathers the document's background, layers, aspect and resolution with the given canvas size into
 * one value, taking each layer through exportCopy.
 */
#include <editor/CompositionSnapshot.h>

#include <editor/EditModel.h>

#include <foundation/ColorUtilities.h>

namespace editor {

CompositionSnapshot CompositionSnapshot::of(const EditModel& document, gfx::Size canvas) {
    CompositionSnapshot snapshot;
    const auto& background = document.background;
    snapshot.backgroundImage = background.image;
    if (background.colors) {
        Gradient gradient;
        for (const auto& hex : *background.colors)
            gradient.colors.push_back(foundation::ColorUtilities::fromHex(hex));
        // A lone colour is doubled, so one hex gives two equal stops and a plain fill.
        if (gradient.colors.size() == 1)
            gradient.colors.push_back(gradient.colors.front());
        // Without stored ends the gradient runs vertically through the middle.
        const auto ends = background.locations.value_or(EditBackgroundSetting::Locations{{0.5, 0}, {0.5, 1}});
        gradient.start = ends.first;
        gradient.end = ends.second;
        snapshot.gradient = std::move(gradient);
    }
    snapshot.layers.reserve(document.renderData.size());
    // Null entries are skipped, so the snapshot can hold fewer layers than renderData.
    for (const auto& layer : document.renderData)
        if (layer)
            snapshot.layers.push_back(layer->exportCopy());
    snapshot.canvas = canvas;
    snapshot.aspect = document.resize.aspect();
    snapshot.resolution = document.resolution;
    return snapshot;
}

} // namespace editor
