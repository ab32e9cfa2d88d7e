#pragma once

#include <ui/View.h>

#include <optional>
#include <string>

namespace home {

// The cover animation view of the home cells and the template gallery: the owner gives it the address
// of a cover animation and a reference time, then asks it to load. Cover animations are not played yet,
// so loading only keeps the view hidden and the thumbnail beneath it shows. Main thread only.
class CoreNetworkAnimationView : public ui::View {
public:
    using ui::View::View;

    const std::optional<std::string>& animationUrl() const { return m_animationUrl; }
    void setAnimationUrl(std::optional<std::string> url) { m_animationUrl = std::move(url); }
    // Seconds since the reference moment the animation's phase counts from.
    double referenceTime() const { return m_referenceTime; }
    void setReferenceTime(double time) { m_referenceTime = time; }

    void loadAnimation();

protected:
    void initialize() override;

private:
    std::optional<std::string> m_animationUrl;
    double m_referenceTime{0};
};

} // namespace home
