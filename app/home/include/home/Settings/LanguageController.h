#pragma once

#include <home/Settings/ListCheckController.h>

#include <string>

namespace home {

// The language list of the settings screen: the sixteen interface languages by their own names, the one
// in force checked. A choice applies at once (LanguageUtil), is kept for later launches, and is announced
// with "LanguageChanged" (user info "object": the new language's name); the list stays open. The rows'
// keys are the language codes. Main thread only.
class LanguageController : public ListCheckController {
public:
    LanguageController();
    ~LanguageController() override;

    // The display name of `code` in the language list; empty when the list, the entry or its text is
    // missing.
    static std::string displayName(const std::string& code);

protected:
    std::string titleText() const override;
    std::string rowTitle(const std::string& code) const override;
    bool isChecked(const std::string& code) const override;
    void choose(const std::string& code) override;
};

} // namespace home
