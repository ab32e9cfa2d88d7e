#pragma once

#include <cutout/CutoutMenuType.h>

namespace core {
class UserDefaults;
}

namespace cutout {

// The cutout tools' brush settings as the user left them: the brush sizes and softness, the distance of
// the working point above the finger (one per tool kind) and the auto fill's tolerance. Sizes and offsets
// are kept in the user defaults under the cutout screen's keys; the tolerance lives for one screen only.
// Main thread.
class BrushSettings {
public:
    // `defaults` must outlive the settings.
    explicit BrushSettings(core::UserDefaults& defaults) : m_defaults(&defaults) {}

    // The key of a tool's stored offset; none for tools without a working point.
    static const char* offsetKeyFor(CutoutMenuType tool);

    // Registers the first-use values and reads every setting back.
    void load();
    // The offset stored for `tool` as the current one; false (nothing changed) for a tool without one.
    bool loadOffset(CutoutMenuType tool);
    // The offset stored for `tool` (0 for a tool without one).
    int storedOffset(CutoutMenuType tool) const;

    // Half the distance, in screen points, by which the working point lies above the finger.
    double offsetSize() const { return m_offsetSize; }
    // Eraser and repair brush diameter in screen points, and their softness setting.
    double strokeSize() const { return m_strokeSize; }
    double degreeSize() const { return m_degreeSize; }
    // Magic brush diameter in screen points.
    double magicSize() const { return m_magicSize; }
    // Diameter of the auto tool's cursor, never changed.
    double autoSize() const { return m_autoSize; }
    // Colour tolerance of the auto fill.
    int autoThreshold() const { return m_autoThreshold; }

    // Each setter stores its value (but the tolerance) for the next screen.
    void setStrokeSize(double size);
    void setDegreeSize(double degree);
    void setMagicSize(double size);
    void setAutoThreshold(int threshold) { m_autoThreshold = threshold; }
    // Stored under `tool`'s key when it has one.
    void setOffset(int offset, CutoutMenuType tool);

private:
    core::UserDefaults* m_defaults;
    double m_offsetSize{25};
    double m_strokeSize{25};
    double m_degreeSize{1};
    double m_magicSize{50};
    double m_autoSize{50};
    int m_autoThreshold{25};
};

} // namespace cutout
