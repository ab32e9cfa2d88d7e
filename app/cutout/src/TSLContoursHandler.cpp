/*
 * Turns an image into outline paths that lie a chosen width outside its shape. The constructor
 * does the work shared by all widths once: it reduces the image's gray data to a two-level mask
 * and traces its contours. Each border request grows that mask into a fresh buffer and traces it
 * again, leaving the stored data unchanged.
 */
#include <cutout/TSLContoursHandler.h>

#include <cutout/ImageProcessing.h>

#include "ReducedCopy.h"

#include <gfx/Image.h>
#include <gfx/Path.h>
#include <tesselo/contours.h>
#include <tesselo/mask_ops.h>
#include <tesselo/polygon.h>

#include <algorithm>

namespace cutout {

namespace {

constexpr int kOpaqueAbove = 100;
constexpr int kToleranceDivisor = 50;

} // namespace

TSLContoursHandler::TSLContoursHandler(std::shared_ptr<const gfx::Image> image) : m_image(std::move(image)) {
    if (!m_image)
        return;
    auto alpha = toGrayData(*m_image);
    if (!alpha)
        return;
    const auto size = PixelSize::of(*m_image);
    m_width = size.width;
    m_height = size.height;
    m_threshold.assign(alpha->size(), 0);
    TESSELO::threshold(alpha->data(), m_threshold.data(), m_width, m_height, kOpaqueAbove, 255);
    TESSELO::find_blob_contours(m_threshold.data(), m_originContours, m_width, m_height, m_width,
                                TESSELO::CONTOUR_MODE_LIST, TESSELO::CONTOUR_APPROX_NONE);
}

// Gives nullopt when there was no image at all, but an empty list when the image yielded no gray
// data. A fractional width is cut towards zero, so 7.9 expands by 7.
std::optional<std::vector<gfx::Path>> TSLContoursHandler::generateBorderWithExpandWidth(double expandWidth,
                                                                                        bool isPoly) const {
    if (!m_image)
        return std::nullopt;
    std::vector<gfx::Path> paths;
    if (m_threshold.empty())
        return paths;
    std::vector<std::uint8_t> grown(m_threshold.size(), 0);
    TESSELO::expand_contours(m_threshold.data(), m_originContours, grown.data(), m_width, m_height, m_width,
                             static_cast<int>(expandWidth));
    TESSELO::Contours contours;
    TESSELO::find_blob_contours(grown.data(), contours, m_width, m_height, m_width,
                                TESSELO::CONTOUR_MODE_LIST, TESSELO::CONTOUR_APPROX_NONE);
    // The tolerance follows the shorter side, so larger images are simplified more coarsely: 1000
    // by 600 gives 600 / 50 = 12.
    const double epsilon = std::min(m_width, m_height) / kToleranceDivisor;
    for (const auto& contour : contours) {
        TESSELO::Contour simplified;
        if (isPoly)
            TESSELO::approx_poly_dp(contour, simplified, epsilon, false);
        const auto& points = isPoly ? simplified : contour;
        // The path starts from the first point, so an empty contour must be skipped; the result
        // can hold fewer paths than there were contours.
        if (points.empty())
            continue;
        gfx::Path path;
        path.moveTo({double(points.front().x), double(points.front().y)});
        for (std::size_t i = 1; i < points.size(); ++i)
            path.lineTo({double(points[i].x), double(points[i].y)});
        paths.push_back(std::move(path));
    }
    return paths;
}

} // namespace cutout
