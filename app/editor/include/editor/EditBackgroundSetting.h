#pragma once

#include <gfx/Forward.h>
#include <gfx/Point.h>
#include <ui/IndexPath.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace editor {

// The canvas background: an image (with the id that names its file), or a colour or gradient.
struct EditBackgroundSetting {
    using Locations = std::pair<gfx::Point, gfx::Point>;

    std::optional<std::string> id;
    std::shared_ptr<gfx::Image> image;
    // Hex colour strings: the gradient's stops, a plain colour twice.
    std::optional<std::vector<std::string>> colors;
    // Gradient start and end in unit canvas coordinates.
    std::optional<Locations> locations;
    // Picked with the eyedropper.
    bool isPalette{false};
    std::optional<ui::IndexPath> selectedIndexPath;

    // A colour background: no colour is two transparent stops, one colour is doubled, both top to
    // bottom; two or more colours are all kept, at the given locations (top to bottom when none).
    static EditBackgroundSetting fromColors(const std::vector<std::string>& colors,
                                            std::optional<Locations> locations, bool isPalette,
                                            std::optional<ui::IndexPath> selectedIndexPath);

    // Puts the image in its file in the edit folder once (never overwritten; nothing without an id or an
    // image) and answers the setting unchanged. Any thread.
    EditBackgroundSetting storage() const;
    // The setting with its image read back from its file; the image in memory when there is no file.
    EditBackgroundSetting loadImage() const;
    // The file of an image with alpha ("<id>.png") and of an opaque one ("<id>.jpg").
    static std::filesystem::path pngPath(const std::string& id);
    static std::filesystem::path jpegPath(const std::string& id);

    // The image is not compared.
    bool operator==(const EditBackgroundSetting& other) const {
        return id == other.id && colors == other.colors && locations == other.locations &&
               isPalette == other.isPalette && selectedIndexPath == other.selectedIndexPath;
    }
};

} // namespace editor
