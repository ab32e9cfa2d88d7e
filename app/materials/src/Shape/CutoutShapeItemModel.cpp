/*
 * Reads one cutout shape from JSON and works out where its SVG belongs under the documents folder;
 * a file at that place is what makes it downloaded.
 */
#include <materials/Shape/CutoutShapeItemModel.h>

#include <materials/Managers/MaterialDownloader.h>

#include "ShapeKeyPath.h"

#include <core/FileManager.h>
#include <core/SafeFileStem.h>

namespace materials {

CutoutShapeItemModel CutoutShapeItemModel::map(const nlohmann::json& object) {
    CutoutShapeItemModel item;
    if (const auto* order = valueAt(object, {"order"}); order && order->is_number_integer()) {
        if (order->is_number_unsigned()) {
            auto number = order->get<std::uint64_t>();
            // A value above INT64_MAX, from 2^63 on, does not fit the signed field, so the order
            // keeps its default.
            if (number <= std::uint64_t(INT64_MAX))
                item.order = std::int64_t(number);
        } else {
            item.order = order->get<std::int64_t>();
        }
    }
    item.iconURL = stringAt(object, {"iconURL"}).value_or("");
    item.packageURL = stringAt(object, {"packageURL"}).value_or("");
    item.packageID = stringAt(object, {"packageID"}).value_or("");
    return item;
}

std::optional<std::filesystem::path> CutoutShapeItemModel::localPicturePath() const {
    // An ID that safeFileStem would alter gives no path at all, so two different IDs cannot be
    // altered into one file name.
    if (packageID.empty() || core::safeFileStem(packageID) != packageID)
        return std::nullopt;
    auto documents = MaterialDownloader::documentsURL();
    if (!documents)
        return std::nullopt;
    return *documents / "Cutout" / "Shape" / (packageID + ".svg");
}

bool CutoutShapeItemModel::isDownloaded() const {
    auto path = localPicturePath();
    return path && core::FileManager::fileExists(*path);
}

} // namespace materials
