#include <testkit/TruncatedTexts.h>

#include <ui/Label.h>
#include <ui/View.h>

namespace testkit {

namespace {

void collect(const ui::View& view, std::vector<std::string>& found) {
    if (view.isHidden() || view.alpha() <= 0)
        return;
    if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
        const gfx::Size size = label->bounds().size;
        // A label without room is never drawn, so its own record cannot say it showed nothing.
        const bool noRoom = size.width <= 0 || size.height <= 0;
        if (!label->text().empty() && (noRoom || label->isTruncated()))
            found.push_back(label->text());
    }
    for (const auto& subview : view.subviews())
        collect(*subview, found);
}

} // namespace

std::vector<std::string> truncatedTexts(const ui::View& root) {
    std::vector<std::string> found;
    collect(root, found);
    return found;
}

} // namespace testkit
