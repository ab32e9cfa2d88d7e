#pragma once

#include <materials/Template/TemplateListModel.h>

#include <gfx/Rect.h>

#include <vector>

namespace home {

// The template gallery's page of one category: two columns of covers, each cover placed in the column
// whose bottom is higher (ties go left). Lengths in points. Main thread (titles are measured).
namespace TemplateMasonry {

inline constexpr double kMargin = 16;
inline constexpr double kSpacing = 16;
// Room kept between a cover and its title.
inline constexpr double kTitleGap = 4;

struct Page {
    // One frame per template, in order, relative to the page's top-left corner.
    std::vector<gfx::Rect> frames;
    // The taller column's bottom.
    double height{kMargin};
};

// The page for a container `contentWidth` wide.
Page layout(const materials::TemplateListModel& category, double contentWidth);
// A column's width for a container `contentWidth` wide.
double columnWidth(double contentWidth);
// The room under a cover for its title: the title measured in "SFUIText-Medium" at 12 points within
// `width` (as many lines as it needs) + 4, when the category shows titles and the template has a
// non-empty one; else 0.
double titleHeight(const materials::TemplateListModel& category, const materials::TemplateListItemModel& item,
                   double width);
// Width over height of a cover. A ratio whose aspect is 0 or not finite counts as a square, as does one
// with a negative side: the height divides by it.
double aspect(const materials::Ratio& ratio);

} // namespace TemplateMasonry

} // namespace home
