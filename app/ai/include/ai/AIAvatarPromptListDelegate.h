#pragma once

#include <string>

namespace ai {

class AIAvatarPromptListView;

// The page that shows a chip list: it decides which chips look selected and takes the tapped prompts.
// Held weakly; main thread.
class AIAvatarPromptListDelegate {
public:
    virtual ~AIAvatarPromptListDelegate() = default;

    // A chip was tapped (also one that looks selected).
    virtual void didSelectPrompt(AIAvatarPromptListView& list, const std::string& prompt) = 0;
    // Whether the chip of `prompt` is to look selected.
    virtual bool isPromptSelected(AIAvatarPromptListView& list, const std::string& prompt) = 0;
};

} // namespace ai
