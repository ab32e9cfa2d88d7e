/*
 * Judges how legible drawn content is from rendered pixels, through the contrast ratio of relative
 * luminances. Ink is found by comparing two images of the same area, with and without the content:
 * pixels that differ are ink, and a high percentile of their contrasts stands for the stroke, so
 * that soft edges don't pull it down. The view overload makes both images itself by hiding the
 * view between snapshots, while the spread measurement needs one image only.
 */
#include <foundation/testing/Contrast.h>

#include <host/HeadlessHost.h>

#include <ui/View.h>
#include <ui/Window.h>

#include <gfx/Image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace foundation::testing {

namespace {

// The device pixels of `area` (points) in `image`, each visited at its centre.
void forEachPixel(const gfx::Image& image, const gfx::Rect& area,
                  const std::function<void(double, double)>& visit) {
    // Edges round outwards and are then clamped to the image: at scale 2, x from 10.2 to 20.3
    // points covers pixels 20 to 40. An area outside the image visits nothing.
    const double scale = image.scale();
    const int x0 = std::max(0, int(std::floor(area.minX() * scale)));
    const int y0 = std::max(0, int(std::floor(area.minY() * scale)));
    const int x1 = std::min(image.pixelWidth(), int(std::ceil(area.maxX() * scale)));
    const int y1 = std::min(image.pixelHeight(), int(std::ceil(area.maxY() * scale)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            visit((x + 0.5) / scale, (y + 0.5) / scale);
}

// The value a tenth of `values` reach or pass (the 90th percentile); reorders `values`.
double strongestTenth(std::vector<double>& values) {
    // `values` must not be empty, or this would read past the end. For 20 values the index is 18,
    // so two values reach the result.
    auto at = values.begin() + std::ptrdiff_t(values.size() * 9 / 10);
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

} // namespace

double luminance(const testkit::Pixel& pixel) {
    auto linear = [](int component) {
        const double c = component / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(pixel.r) + 0.7152 * linear(pixel.g) + 0.0722 * linear(pixel.b);
}

double contrastRatio(const testkit::Pixel& a, const testkit::Pixel& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the ratio finite for black: white on black gives 1.05 / 0.05 = 21, equal
    // colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Ink inkOf(const gfx::Image& shown, const gfx::Image& behind, const gfx::Rect& area) {
    std::vector<double> contrasts;
    forEachPixel(shown, area, [&](double x, double y) {
        const auto a = testkit::pixelAt(shown, x, y);
        const auto b = testkit::pixelAt(behind, x, y);
        if (!testkit::near(a, b, 2))
            contrasts.push_back(contrastRatio(a, b));
    });
    Ink ink;
    ink.pixels = int(contrasts.size());
    if (!contrasts.empty())
        ink.strokeContrast = strongestTenth(contrasts);
    return ink;
}

Ink inkOf(host::HeadlessHost& host, ui::View& view) {
    const gfx::Rect area = view.convert(view.bounds(), &host.window());
    const auto shown = host.snapshot();
    // The turn after hiding lets the change take effect before the second snapshot; the view ends
    // up visible even if it was hidden before.
    view.setHidden(true);
    host.runTurns(1);
    const auto behind = host.snapshot();
    view.setHidden(false);
    host.runTurns(1);
    return inkOf(*shown, *behind, area);
}

double spreadContrast(const gfx::Image& image, const gfx::Rect& area) {
    std::vector<double> luminances;
    forEachPixel(image, area,
                 [&](double x, double y) { luminances.push_back(luminance(testkit::pixelAt(image, x, y))); });
    if (luminances.empty())
        return 1;
    const double lightest = strongestTenth(luminances);
    // Negated, the darkest values become the largest, so the same percentile finds the dark end.
    for (double& value : luminances)
        value = -value;
    const double darkest = -strongestTenth(luminances);
    return (lightest + 0.05) / (darkest + 0.05);
}

} // namespace foundation::testing
