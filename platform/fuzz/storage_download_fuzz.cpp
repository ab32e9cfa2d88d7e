// The AI storage's result download against a storage whose whole reply (status line, header fields,
// body; redirects, lengths, types) is the input, then the result's decode under its limits. Whatever
// the reply: no crash, no file past the size limit, no redirect followed to another origin, and no
// temporary file left.
#include "PlatformFuzz.h"

#include <net/CloudStorage.h>
#include <net/HttpClient.h>

#include <gfx/ImageDecoder.h>

#include <core/DispatchQueue.h>
#include <core/FileManager.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxResultBytes = 1 << 20;
constexpr std::uint64_t kMaxResultPixels = 1 << 20;

// A loopback server that answers every request with the same bytes, as they are, then closes. One per
// process; its thread runs until the process ends.
class RawServer {
public:
    RawServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            abort();
        m_port = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }

    int port() const { return m_port; }
    // The reply to the next requests; counts them from 0.
    void answer(std::string reply) {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
        m_requests = 0;
    }
    int requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void serve() {
        for (;;) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, std::size_t(got));
            }
            std::string reply;
            {
                std::lock_guard lock(m_mutex);
                ++m_requests;
                reply = m_reply;
            }
            for (std::size_t sent = 0; sent < reply.size();) {
                const ssize_t put =
                    ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                sent += std::size_t(put);
            }
            ::shutdown(connection, SHUT_RDWR);
            ::close(connection);
        }
    }

    int m_listener{-1};
    int m_port{0};
    mutable std::mutex m_mutex;
    std::string m_reply;
    int m_requests{0};
};

struct Outcome {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<net::HttpResponse> response;
};

} // namespace

int fuzz_storage_download(const uint8_t* data, size_t size) {
    // The storage, and a second origin that a redirect may name (it must never be asked).
    static RawServer storage;
    static RawServer elsewhere;
    static net::HttpClient client;
    static const std::string base = "http://127.0.0.1:" + std::to_string(storage.port()) + "/public/";
    static net::CloudStorage bucket(base, base, client);
    static const core::DispatchQueue queue("fuzz.storage");

    std::string reply(reinterpret_cast<const char*>(data), size);
    // "@ELSEWHERE@" in the input stands for the other origin's address, so redirects can reach it.
    const std::string marker = "@ELSEWHERE@";
    const std::string other = "http://127.0.0.1:" + std::to_string(elsewhere.port());
    for (auto at = reply.find(marker); at != std::string::npos; at = reply.find(marker, at + other.size()))
        reply.replace(at, marker.size(), other);
    storage.answer(reply);
    elsewhere.answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");

    Outcome outcome;
    net::HttpClient::CallOptions options;
    options.queue = queue;
    bucket.download(
        "results/a.png",
        [&outcome](net::HttpResponse response) {
            std::lock_guard lock(outcome.mutex);
            outcome.response = std::move(response);
            outcome.done.notify_one();
        },
        options, kMaxResultBytes);
    std::unique_lock lock(outcome.mutex);
    outcome.done.wait(lock, [&] { return outcome.response.has_value(); });
    const net::HttpResponse& response = *outcome.response;

    if (elsewhere.requests() != 0)
        abort(); // a redirect to another origin was followed
    if (response.file) {
        if (response.error)
            abort(); // a failure hands over no file
        std::error_code error;
        if (fs::file_size(*response.file, error) > kMaxResultBytes)
            abort();
        gfx::ImageDecoder::Options decode;
        decode.maxPixelCount = kMaxResultPixels;
        gfx::ImageDecoder::decodeFile(*response.file, decode);
        fs::remove(*response.file, error);
    }
    return 0;
}
