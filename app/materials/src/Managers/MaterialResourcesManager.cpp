/*
 * Fetches the template list into the configuration folder through MaterialDownloader, which
 * replaces the old copy only once the new one is accepted.
 */
#include <materials/Managers/MaterialResourcesManager.h>

#include <materials/Template/TemplateListModel.h>

#include <foundation/AppConfig.h>
#include <foundation/FilePath.h>

namespace materials {

MaterialResourcesManager& MaterialResourcesManager::shared() {
    static MaterialResourcesManager instance;
    return instance;
}

void MaterialResourcesManager::downloadTemplateList() {
    downloadTemplateList(foundation::AppConfig::shared().templatePacksURL(),
                         foundation::FilePath::configurePath() + "template.json");
}

void MaterialResourcesManager::downloadTemplateList(const std::optional<core::URL>& source,
                                                    const std::filesystem::path& destination,
                                                    MaterialDownloader::Completion done) {
    // A body that does not decode, or decodes to no lists, is refused, so the copy already at the
    // destination stays.
    MaterialDownloader::downloadFile(source, destination, std::move(done), [](const std::string& body) {
        auto lists = TemplateListModel::decodeList(body);
        return lists && !lists.value().empty();
    });
}

} // namespace materials
