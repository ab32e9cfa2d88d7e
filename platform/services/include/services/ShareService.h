#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace services {

// What the user shares: texts and links, and files.
struct ShareItems {
    std::vector<std::string> texts;
    std::vector<std::string> urls;
    std::vector<std::filesystem::path> files;
};

// Sharing and "open in another app". The completion runs once, on the main queue, never inside the call,
// with whether the hand-off happened. Main thread only.
class ShareService {
public:
    using Completion = std::function<void(bool)>;

    virtual ~ShareService() = default;

    virtual void share(const ShareItems& items, Completion completion) = 0;
    // Offers `file` to the programs that open it.
    virtual void openIn(const std::filesystem::path& file, Completion completion) = 0;

    // The program's service: a DesktopShareService until replaced.
    static std::shared_ptr<ShareService> shared();
    // Replaces it (a RecordingShareService in tests); null brings back the desktop one.
    static void setShared(std::shared_ptr<ShareService> service);
};

// The desktop's share: texts and links go to the clipboard, one per line in that order, with a short
// toast; files (and "open in") go to "xdg-open <file>", which needs a desktop session and an existing
// file. Exit status 0 is a hand-off, and so is an xdg-open still running 2 s after its start (it runs the
// viewer and waits for it; the viewer is left running); an earlier exit is judged by its status. Failures
// are logged.
class DesktopShareService final : public ShareService {
public:
    // The toast shown after copying; empty shows none.
    void setCopiedMessage(std::string message) { m_copiedMessage = std::move(message); }

    void share(const ShareItems& items, Completion completion) override;
    void openIn(const std::filesystem::path& file, Completion completion) override;

private:
    std::string m_copiedMessage{"Copied"};
};

// A fake for tests: records what was shared or opened and completes with the chosen answer.
class RecordingShareService final : public ShareService {
public:
    struct Call {
        std::string operation; // "share" or "openIn"
        ShareItems items;      // for "openIn", the one file
    };

    void setResult(bool handedOff) { m_result = handedOff; }
    const std::vector<Call>& calls() const { return m_calls; }

    void share(const ShareItems& items, Completion completion) override;
    void openIn(const std::filesystem::path& file, Completion completion) override;

private:
    bool m_result{true};
    std::vector<Call> m_calls;
};

} // namespace services
