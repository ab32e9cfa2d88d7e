#pragma once

#include <ui/Button.h>

#include <functional>
#include <string>

namespace editor {

// A corner button of the selection frame: a 20-point image in a 60-point touch area that runs `action`
// when tapped. Made with make<EditOperationButton>(imageName, action). Main thread.
class EditOperationButton : public ui::Button {
public:
    static constexpr double side = 60;
    static constexpr double imageInset = 20;

    EditOperationButton(std::string imageName, std::function<void()> action);

    std::function<void()> action;

    const std::string& imageName() const { return m_imageName; }
    void handleButtonClick();

protected:
    void initialize() override;
    virtual void setup(const std::string& imageName);

private:
    std::string m_imageName;
};

} // namespace editor
