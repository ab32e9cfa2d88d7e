#include <home/HomeListLayout.h>
#include <home/Template/TemplateMasonry.h>

#include <foundation/ScreenFonts.h>

#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/TextAttributes.h>
#include <gfx/TextLayout.h>

#include <algorithm>

namespace home::TemplateMasonry {

double columnWidth(double contentWidth) {
    return std::max(0.0, (contentWidth - 2 * kMargin - kSpacing) * 0.5);
}

double aspect(const materials::Ratio& ratio) {
    return HomeListLayout::aspect(ratio);
}

double titleHeight(const materials::TemplateListModel& category, const materials::TemplateListItemModel& item,
                   double width) {
    if (!category.showTitle.value_or(false))
        return 0;
    std::optional<std::string> title = HomeListLayout::itemTitle(item);
    if (!title || title->empty())
        return 0;
    gfx::TextAttributes attributes;
    attributes.font = foundation::ScreenFonts::medium(12);
    gfx::Size size = gfx::TextLayout::measure(gfx::AttributedString(*title, attributes),
                                              {std::max(0.0, width), gfx::TextLayout::unlimited});
    return size.height + kTitleGap;
}

Page layout(const materials::TemplateListModel& category, double contentWidth) {
    Page page;
    double w = columnWidth(contentWidth);
    double left = kMargin;
    double right = kMargin;
    for (const auto& item : category.templates) {
        double h = w / aspect(item.ratio) + titleHeight(category, item, w);
        bool toRight = right < left;
        double& bottom = toRight ? right : left;
        page.frames.push_back({toRight ? w + kMargin + kSpacing : kMargin, bottom, w, h});
        bottom += h + kSpacing;
    }
    page.height = std::max(left, right);
    return page;
}

} // namespace home::TemplateMasonry
