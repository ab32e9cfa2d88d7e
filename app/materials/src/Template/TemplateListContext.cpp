/*
 * Gathers what loading and arranging the template lists depend on: the two file locations, the app
 * version, the country and a source of random indexes. app fills it from the running app, and a
 * fixed seed makes the random order repeatable.
 */
#include <materials/Template/TemplateListContext.h>

#include <foundation/AppConfig.h>
#include <foundation/FilePath.h>

#include <core/Bundle.h>

#include <memory>
#include <random>

namespace materials {

TemplateListContext TemplateListContext::app() {
    auto& config = foundation::AppConfig::shared();
    return TemplateListContext{foundation::FilePath::configurePath() + "template.json",
                               core::Bundle::main().path("ios_template_packs", "json"), config.appVersion(),
                               config.county(), systemRandomIndex()};
}

TemplateListContext::RandomIndex TemplateListContext::systemRandomIndex() {
    std::random_device device;
    // Two 32-bit draws are joined into one 64-bit seed, the first moved to the upper half.
    return seededRandomIndex((std::uint64_t(device()) << 32) ^ device());
}

TemplateListContext::RandomIndex TemplateListContext::seededRandomIndex(std::uint64_t seed) {
    // Shared so that copies of the source go on drawing from one sequence.
    auto engine = std::make_shared<std::mt19937_64>(seed);
    return [engine](std::size_t count) {
        // Both ends are inclusive, so a count of 3 draws 0, 1 or 2. The count has to be at least
        // 1, since count - 1 wraps around at 0.
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(*engine);
    };
}

} // namespace materials
