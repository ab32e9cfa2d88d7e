#pragma once

namespace panels {

// A cell of the background list that can show itself selected: the panel moves the selection through it
// without knowing which kind of cell is on screen. Main thread.
class BackgroundSettingsCellSelectedStatus {
public:
    virtual ~BackgroundSettingsCellSelectedStatus() = default;

    virtual void setSelectedStatus(bool selected) = 0;
};

} // namespace panels
