/*
 * Keeps the current brush values in memory and mirrors changes to the user defaults. load() has to
 * run before the getters give stored values; after that the setters update the field and the
 * default together. Sizes have a field each, while the offset field is shared by the tools and
 * refilled on a switch.
 */
#include <cutout/BrushSettings.h>

#include <cutout/CutoutController.h>

#include <core/PropertyValue.h>
#include <core/UserDefaults.h>

#include <cstdint>

namespace cutout {

// Eraser and repair share one key, so changing the offset in one changes it in the other. A null
// result marks a tool without an offset, and callers test for it.
const char* BrushSettings::offsetKeyFor(CutoutMenuType tool) {
    switch (tool) {
    case CutoutMenuType::eraser:
    case CutoutMenuType::repair:
        return CutoutController::offsetKey;
    case CutoutMenuType::magic:
        return CutoutController::magicOffsetKey;
    case CutoutMenuType::auto_:
        return CutoutController::autoThresholdOffsetKey;
    default:
        return nullptr;
    }
}

void BrushSettings::load() {
    using Keys = CutoutController;
    auto& defaults = *m_defaults;
    // Registered values are fallbacks for keys with nothing stored yet, so they must be in place
    // before the reads below.
    defaults.registerDefaults({
        {Keys::offsetKey, core::PropertyValue(std::int64_t{25})},
        {Keys::magicOffsetKey, core::PropertyValue(std::int64_t{25})},
        {Keys::autoThresholdOffsetKey, core::PropertyValue(std::int64_t{25})},
        {Keys::strokeKey, core::PropertyValue(std::int64_t{25})},
        {Keys::degreeKey, core::PropertyValue(std::int64_t{1})},
        {Keys::magicKey, core::PropertyValue(std::int64_t{40})},
        {Keys::autoThresholdKey, core::PropertyValue(std::int64_t{25})},
    });
    const auto integer = [&defaults](const char* key) { return defaults.integerForKey(key).value_or(0); };
    // The shared offset starts as the eraser's; loadOffset() replaces it for another tool.
    m_offsetSize = double(integer(Keys::offsetKey));
    m_strokeSize = double(integer(Keys::strokeKey));
    m_degreeSize = double(integer(Keys::degreeKey));
    m_magicSize = double(integer(Keys::magicKey));
    m_autoThreshold = int(integer(Keys::autoThresholdKey));
}

// Returns false and keeps the current offset when the tool has no key.
bool BrushSettings::loadOffset(CutoutMenuType tool) {
    if (!offsetKeyFor(tool))
        return false;
    m_offsetSize = double(storedOffset(tool));
    return true;
}

int BrushSettings::storedOffset(CutoutMenuType tool) const {
    const char* key = offsetKeyFor(tool);
    return key ? int(m_defaults->integerForKey(key).value_or(0)) : 0;
}

void BrushSettings::setStrokeSize(double size) {
    m_strokeSize = size;
    m_defaults->setDouble(CutoutController::strokeKey, m_strokeSize);
}

void BrushSettings::setDegreeSize(double degree) {
    m_degreeSize = degree;
    m_defaults->setDouble(CutoutController::degreeKey, m_degreeSize);
}

void BrushSettings::setMagicSize(double size) {
    m_magicSize = size;
    m_defaults->setDouble(CutoutController::magicKey, m_magicSize);
}

// The current offset changes even for a tool without a key; it is just not stored then.
void BrushSettings::setOffset(int offset, CutoutMenuType tool) {
    m_offsetSize = offset;
    if (const char* key = offsetKeyFor(tool))
        m_defaults->setInteger(key, offset);
}

} // namespace cutout
