/*
 * Reads and writes the system clipboard's text through SDL, holding the video subsystem for the
 * object's lifetime; if that did not start, reads give nullopt and writes do nothing.
 */
#include <host/SdlClipboard.h>

#include <core/Logger.h>

#include <SDL.h>

namespace host {

SdlClipboard::SdlClipboard() : m_started(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    if (!m_started)
        core::Logger::error(std::string("no clipboard: SDL video could not start: ") + SDL_GetError());
}

SdlClipboard::~SdlClipboard() {
    if (m_started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::optional<std::string> SdlClipboard::string() const {
    if (!m_started || !SDL_HasClipboardText())
        return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text)
        return std::nullopt;
    // The buffer is the caller's to release, so the text is copied before SDL_free.
    std::string copy(text);
    SDL_free(text);
    return copy;
}

void SdlClipboard::setString(const std::string& text) {
    if (m_started && SDL_SetClipboardText(text.c_str()) != 0)
        core::Logger::error(std::string("the clipboard was not set: ") + SDL_GetError());
}

} // namespace host
