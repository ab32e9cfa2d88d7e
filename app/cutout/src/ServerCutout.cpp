/*
 * Keeps one process-wide factory behind a mutex and makes server cutouts with it, or null while
 * none is set.
 */
#include <cutout/ServerCutout.h>

#include <mutex>
#include <utility>

namespace cutout {

namespace {

std::mutex& factoryMutex() {
    static std::mutex mutex;
    return mutex;
}

ServerCutout::Factory& installedFactory() {
    static ServerCutout::Factory factory;
    return factory;
}

} // namespace

void ServerCutout::setFactory(Factory factory) {
    std::lock_guard lock(factoryMutex());
    installedFactory() = std::move(factory);
}

std::shared_ptr<ServerCutout> ServerCutout::make() {
    Factory factory;
    {
        std::lock_guard lock(factoryMutex());
        // Copied so that the factory runs with the mutex released; one that called setFactory or
        // make itself would otherwise deadlock.
        factory = installedFactory();
    }
    return factory ? factory() : nullptr;
}

} // namespace cutout
