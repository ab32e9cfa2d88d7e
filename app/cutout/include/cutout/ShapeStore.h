#pragma once

#include <core/URL.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace materials {
struct CutoutShapeItemModel;
}

namespace cutout {

// Where the shape tool keeps its shapes: one SVG file per shape under "Cutout/Shape/" in the documents
// folder, a used flag per shape in the user defaults, and the rules for what may become such a file.
// Any thread.
class ShapeStore {
public:
    // "<Documents>/Cutout/Shape/", made when missing (a failure is logged); none without a documents
    // folder.
    static std::optional<std::filesystem::path> setupPath();

    // The user default that marks a shape as chosen once: "cutout_shape_" + packageID.
    static std::string flagKey(std::string_view packageID);

    // The address of a shape's picture: `iconURL` resolved against `resourceHost` as a URL. None when
    // it does not form one or leads to another scheme, host or port than the resource host's: a list
    // entry never sends the app elsewhere. Why is logged.
    static std::optional<core::URL> iconAddress(const materials::CutoutShapeItemModel& item,
                                                std::string_view resourceHost);

    // Makes `bytes` the shape's file, atomically, when they are an SVG that renders and no larger than
    // SVGDocument::maxBytes; false (logged, nothing written) otherwise.
    static bool storeSvg(const materials::CutoutShapeItemModel& item, const std::string& bytes);

    // Downloads the current shape list (AppConfig's address) over the local copy, which it replaces only
    // when acceptsList() takes it. `done` (optional) runs on the main queue with the outcome.
    static void downloadList(std::function<void(bool)> done = {});
    // Whether a downloaded shape list may replace the local copy: only when it parses as a JSON object,
    // so that a broken download keeps the previous list.
    static bool acceptsList(const std::string& body);
};

} // namespace cutout
