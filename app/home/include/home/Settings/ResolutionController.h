#pragma once

#include <home/Settings/ListCheckController.h>

namespace core {
class UserDefaults;
}

namespace home {

// The export-resolution list of the settings screen: four heights, the one in force checked; a choice is
// stored at once under "kDefaultResolutionKey" and the list stays open. The rows' keys are their labels:
// the heights followed by "P". Main thread only.
class ResolutionController : public ListCheckController {
public:
    // Null: the standard defaults.
    explicit ResolutionController(core::UserDefaults* defaults = nullptr);
    ~ResolutionController() override;

    int defaultResolution() const { return m_defaultResolution; }

protected:
    void setupUI() override;
    std::string titleText() const override;
    std::string rowTitle(const std::string& label) const override;
    bool isChecked(const std::string& label) const override;
    void choose(const std::string& label) override;

private:
    core::UserDefaults& defaults() const;

    core::UserDefaults* m_defaults;
    int m_defaultResolution{1920};
};

} // namespace home
