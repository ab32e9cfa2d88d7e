#pragma once

#include <ui/Pasteboard.h>

namespace host {

// The desktop's clipboard through SDL, as the store of ui::Pasteboard::general(). It keeps SDL's video
// subsystem started while it lives (SdlHost installs one; tests may use one with the dummy video
// driver). Main thread only.
class SdlClipboard final : public ui::Pasteboard::Store {
public:
    SdlClipboard();
    ~SdlClipboard() override;
    SdlClipboard(const SdlClipboard&) = delete;
    SdlClipboard& operator=(const SdlClipboard&) = delete;

    // False when SDL's video could not start (the clipboard then holds nothing).
    bool isAvailable() const { return m_started; }

    std::optional<std::string> string() const override;
    void setString(const std::string& text) override;

private:
    bool m_started{false};
};

} // namespace host
