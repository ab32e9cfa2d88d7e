#pragma once

#include <media/PhotoAuthorizer.h>

#include <filesystem>

namespace media {

// Access to a photo folder on the desktop: authorized while the folder can be read (or does not exist
// yet: the first photo written makes it), else denied. Answers on a worker thread. There is no
// selection to change, so presentLimitedLibraryPicker() does nothing.
class FolderPhotoAuthorizer final : public PhotoAuthorizer {
public:
    explicit FolderPhotoAuthorizer(std::filesystem::path root);

    PhotoAuthorizationStatus status() const override;
    void requestAuthorization(Handler handler) override;
    std::set<std::string> limitedSelection() const override { return {}; }
    void presentLimitedLibraryPicker() override {}

private:
    std::filesystem::path m_root;
};

} // namespace media
