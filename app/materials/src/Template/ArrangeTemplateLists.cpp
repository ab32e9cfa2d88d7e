/*
 * Turns the decoded template categories into the lists to show for one country and app version.
 * Each category is filtered, its templates are shuffled unless it asks for a fixed sort, and it is
 * dropped when nothing is left in it. Categories without a fixed position keep their input order,
 * and the others are then inserted among them at their positions.
 */
#include <materials/Template/ArrangeTemplateLists.h>

#include <foundation/CompareVersion.h>

#include <algorithm>

namespace materials {

namespace {

// Both bounds are inclusive and a missing bound does not limit: with minimum "2.0" and maximum
// "3.0", app versions "2.0" and "3.0" both pass.
bool withinVersions(const std::optional<std::string>& minVersion,
                    const std::optional<std::string>& maxVersion, const std::string& appVersion) {
    if (minVersion && foundation::compareVersion(appVersion, *minVersion) == -1)
        return false;
    if (maxVersion && foundation::compareVersion(appVersion, *maxVersion) == 1)
        return false;
    return true;
}

bool contains(const std::vector<std::string>& codes, const std::string& country) {
    return std::find(codes.begin(), codes.end(), country) != codes.end();
}

// An empty or missing countries list admits every country, and the exclusion list is checked
// afterwards, so a country named in both is left out.
bool shownIn(const TemplateListModel& list, const std::string& country) {
    if (list.countries && !list.countries->empty() && !contains(*list.countries, country))
        return false;
    if (list.countriesNotIncluded && contains(*list.countriesNotIncluded, country))
        return false;
    return true;
}

// A negative position counts as 0, which keeps the conversion to an unsigned index in the
// insertion loop from wrapping.
std::int64_t positionOf(const TemplateListModel& list) {
    return std::max<std::int64_t>(0, list.fixedPosition.value_or(0));
}

} // namespace

std::vector<TemplateListModel> arrangeTemplateLists(const std::vector<TemplateListModel>& lists,
                                                    const TemplateListContext& context) {
    auto randomIndex = context.randomIndex ? context.randomIndex : TemplateListContext::systemRandomIndex();
    std::vector<TemplateListModel> free;
    std::vector<TemplateListModel> fixed;
    for (const auto& list : lists) {
        if (!shownIn(list, context.country) ||
            !withinVersions(list.minVersion, list.maxVersion, context.appVersion))
            continue;
        bool isHairStyle = list.type == "hairstyle";
        bool fixedSort = list.fixedSort.value_or(false);
        std::vector<TemplateListItemModel> templates;
        for (const auto& entry : list.templates) {
            if (!withinVersions(entry.minVersion, entry.maxVersion, context.appVersion))
                continue;
            auto item = entry;
            // Both values come from the enclosing category and replace what the entry's own JSON
            // said.
            item.isHairStyle = isHairStyle;
            item.categoryID = list.id;
            // The first kept template goes in without a draw, because an empty list has no index
            // to draw from.
            if (fixedSort || templates.empty())
                templates.push_back(std::move(item));
            else
                templates.insert(templates.begin() + std::ptrdiff_t(randomIndex(templates.size())),
                                 std::move(item));
        }
        std::vector<TemplateListItemModel> covers;
        for (const auto& cover : list.covers.value_or(std::vector<TemplateListItemModel>{})) {
            if (withinVersions(cover.minVersion, cover.maxVersion, context.appVersion))
                covers.push_back(cover);
        }
        if (templates.empty() && covers.empty())
            continue;
        auto arranged = list;
        arranged.templates = std::move(templates);
        arranged.covers = std::move(covers);
        (list.fixedPosition ? fixed : free).push_back(std::move(arranged));
    }
    // Ascending order matters for the inserts below: a later insert lands at or behind the earlier
    // ones and so does not push a lower position out of place. With free lists A, B, C and fixed X
    // at 0 and Y at 2, the result is X, A, Y, B, C.
    std::stable_sort(fixed.begin(), fixed.end(), [](const TemplateListModel& a, const TemplateListModel& b) {
        return positionOf(a) < positionOf(b);
    });
    for (auto& list : fixed) {
        auto position = std::size_t(positionOf(list));
        // A position at or past the end appends, so a short result leaves no gaps.
        if (position >= free.size())
            free.push_back(std::move(list));
        else
            free.insert(free.begin() + std::ptrdiff_t(position), std::move(list));
    }
    return free;
}

} // namespace materials
