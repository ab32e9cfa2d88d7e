/*
 * Keeps the program's one ad service in a slot behind a mutex: the first read makes a LocalAds,
 * and setting null empties the slot so that the next read makes a fresh one.
 */
#include <services/Ads.h>
#include <services/LocalAds.h>

#include <mutex>

namespace services {

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Ads>& sharedAds() {
    static std::shared_ptr<Ads> ads;
    return ads;
}

} // namespace

std::shared_ptr<Ads> Ads::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedAds())
        sharedAds() = std::make_shared<LocalAds>();
    return sharedAds();
}

void Ads::setShared(std::shared_ptr<Ads> ads) {
    std::lock_guard lock(sharedMutex());
    sharedAds() = std::move(ads);
}

} // namespace services
