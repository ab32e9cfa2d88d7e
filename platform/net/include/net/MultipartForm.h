#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace net {

// A multipart/form-data body: text fields and file parts, in the order added. Names and file names
// are quoted; a quote, CR or LF inside them is written percent-encoded so it cannot end the header.
class MultipartForm {
public:
    // A random boundary that does not occur in the parts is chosen when the body is built.
    MultipartForm() = default;

    void addField(std::string_view name, std::string_view value);
    void addFile(std::string_view name, std::string_view fileName, std::string_view contentType,
                 std::string_view bytes);

    // "multipart/form-data; boundary=..."
    std::string contentType() const;
    std::string body() const;

private:
    struct Part {
        std::string name;
        std::string fileName;
        std::string contentType;
        std::string bytes;
        bool isFile{false};
    };

    void chooseBoundary() const;

    std::vector<Part> m_parts;
    mutable std::string m_boundary;
};

} // namespace net
