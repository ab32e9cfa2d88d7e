#include <foundation/AppSettings.h>
#include <foundation/LeftoverFileCleaner.h>

#include <media/PhotoLibrary.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>
#include <core/Logger.h>

#include <optional>
#include <string>
#include <utility>

namespace foundation {

LeftoverFileCleaner::Folders LeftoverFileCleaner::standardFolders() {
    Folders folders;
    folders.appFolders = {core::FileManager::homeDirectory(), core::FileManager::temporaryDirectory()};
    const std::string& configured = AppSettings::current().photoLibraryFolder;
    folders.libraryRoot = media::PhotoLibrary::resolveRoot(
        configured.empty() ? std::nullopt : std::optional<std::filesystem::path>(configured));
    return folders;
}

void LeftoverFileCleaner::start(Folders folders, std::function<void(std::size_t)> completion) {
    core::DispatchQueue::global().async([folders = std::move(folders), completion = std::move(completion)] {
        const std::size_t removed = clean(folders);
        if (completion)
            core::DispatchQueue::main().async([completion, removed] { completion(removed); });
    });
}

std::size_t LeftoverFileCleaner::clean(const Folders& folders) {
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(kMinimumAge);
    std::size_t removed = 0;
    for (const auto& folder : folders.appFolders)
        removed += core::FileManager::removeAbandonedTemporaryFiles(folder, age);
    if (!folders.libraryRoot.empty())
        removed += media::PhotoLibrary::removeAbandonedStaging(folders.libraryRoot, age);
    if (removed > 0)
        core::Logger::info("removed " + std::to_string(removed) + " files left by an earlier run");
    return removed;
}

} // namespace foundation
