#pragma once

#include <materials/Template/TemplateListContext.h>
#include <materials/Template/TemplateListModel.h>

#include <vector>

namespace materials {

// The categories that apply to this device, in display order:
// - a category is kept when its "countries" (if not empty) holds the country and its
//   "countriesNotIncluded" (if not empty) does not, and when the app version lies within its inclusive
//   "minVersion"/"maxVersion" bounds;
// - its templates and covers are those within their own bounds; templates are stamped with the category's
//   id and with whether the category's type is "hairstyle", and without "fixedSort" they are reordered at
//   random (the first kept one ends last); a category left with neither templates nor covers goes;
// - categories with a "fixedPosition" (negative counts as 0) are then put at that index among the others,
//   in ascending position, a later one of equal position in front; a position past the end appends.
std::vector<TemplateListModel> arrangeTemplateLists(const std::vector<TemplateListModel>& lists,
                                                    const TemplateListContext& context);

} // namespace materials
