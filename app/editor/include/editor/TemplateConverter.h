#pragma once

#include <editor/EditModel.h>

#include <gfx/Size.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace materials {
struct TemplateConfig;
struct TemplateImage;
struct TemplateText;
} // namespace materials
namespace panels {
struct ColorModel;
}

namespace editor {

class TextRenderModel;

// Turns a template document into the editor's document. One canvas point is s document units, s = the
// smaller of document width ÷ canvas width and document height ÷ canvas height; positions are offsets
// from the canvas centre. Main thread (text layers are laid out and pictures read from disk).
class TemplateConverter {
public:
    struct Canvas {
        // The canvas view's size in points.
        gfx::Size size;
        // The unpacked package; every picture path of the document is inside it.
        std::filesystem::path workspace;
        // The template entry's ratio name: the aspect option whose English title it is is chosen.
        std::optional<std::string> ratioName;
        // Export height kept from the editor.
        double resolution{1920};
    };

    // The whole document: aspect choice, background, and one layer per usable item, bottom first, at the
    // item's place (shouldScaleToFit false). Items whose sizes are not positive are left out (logged);
    // so are all items when the canvas has no size.
    static EditModel makeEditModel(const materials::TemplateConfig& config, const Canvas& canvas);

    // A text layer at most 80 points high in font size: everything the document measures is scaled by
    // the same factor. `width` is the item's box width in document units, `scale` is s.
    static std::shared_ptr<TextRenderModel> makeTextRenderModel(const materials::TemplateText& text,
                                                                double width, double scale);
    // A picture layer, or the template's replaceable subject when `isModel`; none when the picture
    // cannot be read. `width` and `height` are the item's box in canvas points, `scale` is s; `id` names
    // the layer's pictures.
    static std::shared_ptr<EditRenderModel> makeImageRenderModel(const materials::TemplateImage& image,
                                                                 const std::string& id, bool isModel,
                                                                 double width, double height, double scale,
                                                                 const std::filesystem::path& workspace);
    // The first entry whose colour list is exactly `colors`.
    static std::optional<std::size_t> indexOfColorModel(const std::vector<std::string>& colors,
                                                        const std::vector<panels::ColorModel>& models);
};

} // namespace editor
