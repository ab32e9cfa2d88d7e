/*
 * Turns the bundled aspect.json into a list of value settings, in file order. A file that is
 * missing, unparsable or not an array of objects yields an empty list. A bad field inside an entry
 * costs only that field: the aspect falls back to 1.0, and the title or image stays unset.
 */
#include <foundation/CanvasSettingsLoading.h>

#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>

#include <core/Bundle.h>
#include <core/FileManager.h>
#include <core/Json.h>
#include <ui/ImageAssets.h>

#include <cstdint>

namespace foundation {

namespace {

// Accepts JSON integers only; 1.5 or "16" counts as absent.
std::optional<std::int64_t> integerField(const core::json::Json& entry, const char* key) {
    auto found = entry.find(key);
    if (found == entry.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<std::int64_t>();
}

double layoutAspectOf(const core::json::Json& entry) {
    const auto width = integerField(entry, "width");
    const auto height = integerField(entry, "height");
    // Rejecting zero here also keeps the division below from dividing by zero.
    if (!width || !height || *width == 0 || *height == 0)
        return 1.0;
    // A width of -1 is a marker, not a size: with height 1 or 2 it selects the screen's own ratio.
    // Otherwise 16 and 9 give about 1.78.
    if (*width == -1)
        return *height == 1 || *height == 2 ? screenWidth() / screenHeight() : 1.0;
    return static_cast<double>(*width) / static_cast<double>(*height);
}

} // namespace

std::vector<CanvasSetting> loadCanvasSettings(const std::filesystem::path& file) {
    auto text = core::FileManager::readFile(file.string());
    if (!text)
        return {};
    auto document = core::json::parse(*text);
    if (!document || !document->is_array())
        return {};
    // Checked before anything is built, so one wrong entry rejects the whole list instead of
    // leaving it partial.
    for (const auto& entry : *document)
        if (!entry.is_object())
            return {};
    std::vector<CanvasSetting> settings;
    for (const auto& entry : *document) {
        CanvasSetting setting;
        setting.type = CanvasSettingType::value;
        setting.layoutAspect = layoutAspectOf(entry);
        if (auto title = entry.find("title"); title != entry.end() && title->is_string()) {
            setting.titleKey = title->get<std::string>();
            setting.title = LanguageUtil::stringWithKey(*setting.titleKey);
        }
        if (auto image = entry.find("image"); image != entry.end() && image->is_string())
            setting.image = ui::ImageAssets::named(image->get<std::string>());
        settings.push_back(std::move(setting));
    }
    return settings;
}

std::vector<CanvasSetting> loadCanvasSettings() {
    auto file = core::Bundle::main().path("aspect", "json");
    if (!file)
        return {};
    return loadCanvasSettings(*file);
}

} // namespace foundation
