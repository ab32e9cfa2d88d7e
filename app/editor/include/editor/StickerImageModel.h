#pragma once

#include <gfx/Forward.h>

#include <memory>
#include <optional>
#include <string>

namespace editor {

// A sticker picked in the sticker panel. Equal by id and name; the picture is not compared.
struct StickerImageModel {
    // Identity and file name stem of the sticker's picture.
    std::string id;
    std::shared_ptr<gfx::Image> image;
    std::optional<std::string> name;

    bool operator==(const StickerImageModel& other) const { return id == other.id && name == other.name; }
};

} // namespace editor
