/*
 * Serves scripted replies over a loopback HTTP server. One catch-all handler looks up the request
 * path in the reply table and counts it, while the test thread fills the table and reads the
 * counts; a mutex guards both maps.
 */
#include <foundation/testing/ResourceHost.h>

#include <testkit/Gate.h>
#include <testkit/LoopbackServer.h>

#include <utility>

namespace foundation::testing {

ResourceHost::ResourceHost() : m_server(std::make_unique<testkit::LoopbackServer>()) {
    m_server->server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Reply reply;
        {
            std::lock_guard lock(m_mutex);
            // Counted before the lookup, so requests answered 404 count too.
            ++m_requests[request.path];
            auto found = m_replies.find(request.path);
            if (found == m_replies.end() || found->second.empty()) {
                response.status = 404;
                return;
            }
            // Copied, because the queue may change once the lock is released. The last reply
            // stays: 503 then 200 answers 503, 200, 200.
            reply = found->second.front();
            if (found->second.size() > 1)
                found->second.pop_front();
        }
        // Outside the lock: other paths keep answering while this one is held.
        if (reply.gate)
            reply.gate->wait();
        response.status = reply.status;
        response.set_content(reply.body, "application/octet-stream");
    });
    m_server->start();
}

// Defined here, where LoopbackServer is a complete type, as the unique_ptr needs to delete it.
ResourceHost::~ResourceHost() = default;

void ResourceHost::serve(const std::string& path, std::deque<Reply> replies) {
    std::lock_guard lock(m_mutex);
    // Replaces replies not yet used; the request count goes on.
    m_replies[fullPath(path)] = std::move(replies);
}

void ResourceHost::serve(const std::string& path, int status, std::string body) {
    serve(path, std::deque<Reply>{Reply{status, std::move(body)}});
}

int ResourceHost::requests(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    auto found = m_requests.find(fullPath(path));
    return found == m_requests.end() ? 0 : found->second;
}

std::string ResourceHost::url(std::string_view path) const {
    return m_server->url(path);
}

std::string ResourceHost::fullPath(const std::string& path) {
    // "a.zip" becomes "/res/a.zip"; "/a.zip" stays as it is.
    return path.starts_with('/') ? path : "/res/" + path;
}

} // namespace foundation::testing
