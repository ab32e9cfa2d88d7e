#pragma once

#include "LayerFixtures.h"

#include <core/FileManager.h>
#include <gfx/ImageEncoder.h>
#include <testkit/TemporaryFolder.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace editor::fixtures {

using Json = nlohmann::json;

// An unpacked template package: pictures and "default.json" in one folder.
class TemplatePackage {
public:
    // A solid PNG picture of `width` × `height` pixels at `name` inside the package.
    void picture(const std::string& name, int width, int height, testkit::Pixel colour = testkit::red) const {
        auto bytes = gfx::ImageEncoder::png(*solid(width, height, colour));
        const auto file = m_folder / name;
        core::FileManager::createDirectory(file.parent_path());
        core::FileManager::writeAtomically(
            file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    }
    void document(const Json& json) const { m_folder.write("default.json", json.dump()); }
    const std::filesystem::path& path() const { return m_folder.path(); }

private:
    testkit::TemporaryFolder m_folder;
};

// An item of a template document with its required keys.
inline Json item(double x, double y, double width, double height, double rotation = 0) {
    return Json{
        {"translatedX", x}, {"translatedY", y}, {"width", width}, {"height", height}, {"rotation", rotation}};
}
inline Json pictureItem(const std::string& id, const std::string& path, Json item) {
    item["id"] = id;
    item["image"] = Json{{"path", path}};
    return item;
}
inline Json textItem(const std::string& id, const std::string& text, double fontSize, Json item) {
    item["id"] = id;
    item["text"] = Json{{"text", text}, {"fontSize", fontSize}};
    return item;
}

} // namespace editor::fixtures
