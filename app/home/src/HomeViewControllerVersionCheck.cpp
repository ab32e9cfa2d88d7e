/*
 * Downloads the version list into a local file, reads the version stored there and offers the
 * update page on the main queue. Each path through `announce` ends in one call of `finished`, also
 * when no version is stored or the controller is gone.
 */
#include <home/HomeViewController.h>

#include <home/NewVersion/NewVersionViewController.h>
#include <home/NewVersion/VersionList.h>

#include <foundation/AppConfig.h>

#include <materials/Managers/MaterialDownloader.h>

#include <core/DispatchQueue.h>

namespace home {

void HomeViewController::downloadVersionList(std::function<void()> finished) {
    const auto file = VersionList::file();
    std::weak_ptr<HomeViewController> weak = weakAs<HomeViewController>();
    auto finish = [finished = std::move(finished)] {
        if (finished)
            finished();
    };
    // A failed download leaves the copy of an earlier start, which is read all the same.
    auto announce = [weak, file, finish](bool) {
        // This test only saves reading the file for nothing; the controller can still go away
        // before the queued block runs, so it is locked again there.
        auto version = weak.expired() ? std::nullopt : VersionList::storedVersion(file);
        if (!version) {
            finish();
            return;
        }
        core::DispatchQueue::main().async([weak, finish, version = *version] {
            if (auto self = weak.lock())
                NewVersionViewController::showIfNeeded(*self, version, self->config().appVersion(),
                                                       self->defaults());
            finish();
        });
    };
    const auto url = config().versionURL();
    if (!url) {
        // Queued, so that without an address `finished` is not called from inside this method.
        core::DispatchQueue::main().async([announce] { announce(false); });
        return;
    }
    auto fetched = [announce](const core::Expected<void>& replaced) { announce(replaced.hasValue()); };
    materials::MaterialDownloader::downloadFile(url, file, fetched, [](const std::string& body) {
        return VersionList::publishedVersion(std::string_view(body)).has_value();
    });
}

} // namespace home
