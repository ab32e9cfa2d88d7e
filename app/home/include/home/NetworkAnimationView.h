#pragma once

#include <ui/View.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace core {
class URL;
}

namespace home {

// A cover that can move: the host names the cover's ZIP package by its full address and asks the view
// to load it. A package is fetched once per address path and unpacked beside its download under the
// documents folder (<documents>/a/b/cover.zip into <documents>/a/b/cover/); from then on the cover
// plays from there, offline too, whatever host names the same path. The subclasses play the unpacked
// folder. Main thread only.
class NetworkAnimationView : public ui::View {
public:
    // Receives the package address's text once the package is in place; main queue.
    using Completion = std::function<void(const std::string& url)>;

    using ui::View::View;

    // Run-loop clock time from which looping covers count their phase; none: a cover starts at its
    // beginning when shown.
    const std::optional<double>& referenceTime() const { return m_referenceTime; }
    void setReferenceTime(std::optional<double> time) { m_referenceTime = time; }
    // The full address of the cover package. Setting it does nothing by itself: call loadAnimation().
    const std::optional<std::string>& animationUrl() const { return m_animationUrl; }
    void setAnimationUrl(std::optional<std::string> url) { m_animationUrl = std::move(url); }

    // Shows the cover from its unpacked folder, or hides the view and fetches the package; the result is
    // shown only while animationUrl() is still the address that was fetched.
    virtual void loadAnimation();
    // Hides the view (subclasses also stop their player).
    virtual void hideAnimation();
    // Shows the view playing the unpacked package in `folder`.
    virtual void showAnimation(const std::filesystem::path& folder);

    // Fetches `url` into `localFile` and unpacks it into `to`, then calls `complete` with the address's
    // text. One transfer per `localFile` at a time: a caller asking for one already on its way waits for
    // that result. The reply must be 2xx and open as a ZIP archive, else nothing is written and nothing
    // is called. The archive is unpacked off the main thread into a new folder beside `to`, which
    // replaces `to` only once complete; a refused archive is logged and leaves `to` as it was.
    static void downloadAnimation(const core::URL& url, const std::filesystem::path& localFile,
                                  const std::filesystem::path& to, Completion complete);
    // True while a transfer into `localFile` is on its way (fetching or unpacking).
    static bool isDownloading(const std::filesystem::path& localFile);

private:
    std::optional<double> m_referenceTime;
    std::optional<std::string> m_animationUrl;
};

} // namespace home
