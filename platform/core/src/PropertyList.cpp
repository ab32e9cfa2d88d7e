/*
 * Turns XML property lists into PropertyValue trees. Loading reads the file and hands its bytes to
 * the parser, which steps over the plist wrapper and recurses through the elements. A failure at
 * any depth abandons the whole result, so callers get a complete tree or nothing.
 */
#include <core/PropertyList.h>

#include <core/FileManager.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>

namespace core {

namespace {

// Bounds the recursion, so that deeply nested input fails instead of exhausting the stack. The
// root counts as depth 0.
constexpr int kMaxDepth = 256;

std::optional<PropertyValue> read(const pugi::xml_node& node, int depth) {
    if (depth > kMaxDepth)
        return std::nullopt;
    std::string_view name = node.name();
    if (name == "dict") {
        PropertyValue::Dictionary dictionary;
        for (auto child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            // Entries must alternate between a key and its value; any other element in the key
            // position fails the parse, as does a key with no element after it.
            if (std::string_view(child.name()) != "key")
                return std::nullopt;
            auto valueNode = child.next_sibling();
            while (valueNode && valueNode.type() != pugi::node_element)
                valueNode = valueNode.next_sibling();
            if (!valueNode)
                return std::nullopt;
            auto value = read(valueNode, depth + 1);
            if (!value)
                return std::nullopt;
            // A repeated key overwrites the earlier entry, so the last one wins.
            dictionary[child.child_value()] = std::move(*value);
            // Continues from the value, so the loop's own step moves on to the next key.
            child = valueNode;
        }
        return PropertyValue(std::move(dictionary));
    }
    if (name == "array") {
        PropertyValue::Array array;
        for (auto child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element)
                continue;
            auto value = read(child, depth + 1);
            if (!value)
                return std::nullopt;
            array.push_back(std::move(*value));
        }
        return PropertyValue(std::move(array));
    }
    // Dates stay text as written and are not checked.
    if (name == "string" || name == "date")
        return PropertyValue(std::string(node.child_value()));
    // The content is not decoded: the result is the encoded text with its white space and line
    // breaks removed.
    if (name == "data") {
        std::string text;
        for (char c : std::string_view(node.child_value()))
            if (!std::isspace(static_cast<unsigned char>(c)))
                text += c;
        return PropertyValue(std::move(text));
    }
    if (name == "true")
        return PropertyValue(true);
    if (name == "false")
        return PropertyValue(false);
    if (name == "integer") {
        std::string_view text = node.child_value();
        // std::from_chars skips no white space, so both ends are trimmed first: " 42 " gives 42.
        // It must then consume everything, so "12a", "+5" and values beyond 64 bits fail.
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.remove_suffix(1);
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || text.empty())
            return std::nullopt;
        return PropertyValue(value);
    }
    if (name == "real") {
        std::string text = node.child_value();
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        // strtod skips leading white space itself, so just the trailing part is stepped over here:
        // "1.5 " is accepted, while "1.5x" stops at the 'x' and fails.
        while (end && *end && std::isspace(static_cast<unsigned char>(*end)))
            ++end;
        if (text.empty() || !end || *end)
            return std::nullopt;
        return PropertyValue(value);
    }
    return std::nullopt;
}

} // namespace

std::optional<PropertyValue> PropertyList::parse(std::string_view xml) {
    pugi::xml_document document;
    // Default parsing keeps entity expansion to the predefined XML entities; no external content is read.
    auto result = document.load_buffer(xml.data(), xml.size());
    if (!result)
        return std::nullopt;
    auto root = document.document_element();
    // The wrapper is optional: a bare dict or other value element as the root is read directly.
    // Inside a wrapper the first element counts and later ones are ignored.
    if (std::string_view(root.name()) == "plist") {
        root = root.first_child();
        while (root && root.type() != pugi::node_element)
            root = root.next_sibling();
        if (!root)
            return std::nullopt;
    }
    return read(root, 0);
}

std::optional<PropertyValue> PropertyList::load(const std::filesystem::path& file) {
    auto bytes = FileManager::readFile(file);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

} // namespace core
