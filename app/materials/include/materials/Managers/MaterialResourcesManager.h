#pragma once

#include <materials/Managers/MaterialDownloader.h>

#include <core/URL.h>

#include <filesystem>
#include <optional>

namespace materials {

// Fetches the template list into its local copy while the first-launch guide is on screen, so that the
// home screen then finds a current list.
//
// Main thread.
class MaterialResourcesManager {
public:
    static MaterialResourcesManager& shared();

    // One download of foundation::AppConfig::templatePacksURL() into "template.json" in the configuration
    // folder; returns at once. Nothing happens without an address.
    void downloadTemplateList();
    // The same from `source` into `destination`. The copy is replaced, in one step, only by a reply that
    // decodes into at least one category: an error page, a damaged or an empty list keeps the previous
    // copy, and of overlapping downloads each leaves a whole list. `done` (optional) runs on the main
    // queue with success when the copy was replaced, else why not; never without an address.
    void downloadTemplateList(const std::optional<core::URL>& source,
                              const std::filesystem::path& destination,
                              MaterialDownloader::Completion done = {});
};

} // namespace materials
