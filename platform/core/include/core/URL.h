#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// A URL reference: scheme ":" ["//" authority] path ["?" query] ["#" fragment]. Parsing refuses text
// a URL may not contain (spaces, control and non-ASCII characters, "<>\"\\^`{|}", malformed %-escapes, a
// bad port), so callers percent-encode user text first (core/PercentEncoding.h). A reference without
// a scheme is a relative URL.
class URL {
public:
    static std::optional<URL> parse(std::string_view text);
    // A file URL for an absolute path (relative paths are made absolute).
    static URL fileURL(const std::filesystem::path& path);

    const std::string& absoluteString() const { return m_text; }
    // Lower-cased; empty for a relative reference.
    const std::string& scheme() const { return m_scheme; }
    bool hasAuthority() const { return m_hasAuthority; }
    const std::string& user() const { return m_user; }
    // As written, without brackets around IPv6 addresses.
    const std::string& host() const { return m_host; }
    std::optional<int> port() const { return m_port; }
    // The path as written (still percent-encoded) and decoded.
    const std::string& encodedPath() const { return m_path; }
    std::string path() const;
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }

    bool isFileURL() const { return m_scheme == "file"; }
    // The last non-empty segment of the decoded path ("" when there is none), and its extension.
    std::string lastPathComponent() const;
    std::string pathExtension() const;
    // A URL with `component` percent-encoded and appended to the path, separated by one "/".
    URL appendingPathComponent(std::string_view component) const;

    bool operator==(const URL& other) const { return m_text == other.m_text; }

private:
    URL() = default;
    void rebuild();

    std::string m_text;
    std::string m_scheme;
    bool m_hasAuthority{false};
    std::string m_user;
    std::string m_host;
    bool m_bracketedHost{false};
    std::optional<int> m_port;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

} // namespace core
