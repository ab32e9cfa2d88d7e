#pragma once

#include <materials/Template/TemplateListContext.h>
#include <materials/Template/TemplateListModel.h>

#include <functional>
#include <vector>

namespace materials {

// The template list loading shared by the screens that show template categories (the home screen, the
// template gallery, the AI avatar list). The list is read anew at every call: the downloaded copy when it
// decodes as a whole into at least one category, else the built-in copy (an undecodable downloaded copy is
// logged once). Categories are then filtered and ordered by arrangeTemplateLists.
//
// Main thread.
class TemplateListHandler {
public:
    using Lists = std::vector<TemplateListModel>;

    virtual ~TemplateListHandler() = default;

    // Every category at once; empty when neither copy gives any.
    Lists loadTemplateData() const;

    // For a quick first screen: when the list has more than `with` categories, the first `with` are
    // arranged and handed to `preload` before this returns, and the rest are arranged on the next turn of
    // the main queue and, when any is left, handed to `allData` after the first ones (each part ordered on
    // its own). With at most `with` categories `preload` gets none and `allData` everything. `allData`
    // is never called when the rest is arranged away. With `with` < 1 or no `preload` nothing is read and
    // nothing called.
    void loadTemplate(int with, std::function<void(const Lists&)> preload,
                      std::function<void(const Lists&)> allData) const;

protected:
    // Where the copies lie, the device's facts and the random source; the app's own by default.
    virtual TemplateListContext templateListContext() const { return TemplateListContext::app(); }
};

} // namespace materials
