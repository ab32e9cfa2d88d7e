#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace testkit {
class Gate;
class LoopbackServer;
} // namespace testkit

namespace foundation::testing {

// The resource host of the download tests, on 127.0.0.1 from construction: each path answers the replies
// it was given in turn (the last one repeats), anything else 404; it counts the requests by path. A path
// without a leading "/" lies under "/res/", where the tests point "kResourceHost" (url("/res/")).
class ResourceHost {
public:
    struct Reply {
        int status{200};
        std::string body;
        // When set, the reply waits until the test opens it.
        std::shared_ptr<testkit::Gate> gate{};
    };

    ResourceHost();
    ~ResourceHost();
    ResourceHost(const ResourceHost&) = delete;
    ResourceHost& operator=(const ResourceHost&) = delete;

    void serve(const std::string& path, std::deque<Reply> replies);
    // One reply for every request.
    void serve(const std::string& path, int status, std::string body);
    int requests(const std::string& path) const;
    // "http://127.0.0.1:<port>" + path.
    std::string url(std::string_view path) const;

private:
    static std::string fullPath(const std::string& path);

    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<Reply>> m_replies;
    std::map<std::string, int> m_requests;
    // Last: it stops serving before the replies go.
    std::unique_ptr<testkit::LoopbackServer> m_server;
};

} // namespace foundation::testing
