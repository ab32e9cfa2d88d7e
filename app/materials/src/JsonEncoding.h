/*
 * Turns members into JSON by their type, chosen at compile time: put adds a key to an object, and
 * value builds what goes under it, calling itself for nested containers.
 */
#pragma once

#include <core/Json.h>

#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

// Writing the list records back out: present values only, under the keys they were read from.
namespace materials::encoding {

using Json = core::json::Json;

template <typename T> struct IsVector : std::false_type {};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {};
template <typename T> struct IsStringMap : std::false_type {};
template <typename T> struct IsStringMap<std::map<std::string, T>> : std::true_type {};

// A map of maps such as a title map becomes nested objects, and a vector of records an array of
// their toJson results. Starting from an explicit array or object makes an empty container come
// out as [] or {}, not null.
template <typename T> Json value(const T& item) {
    if constexpr (IsVector<T>::value) {
        Json array = Json::array();
        for (const auto& element : item)
            array.push_back(value(element));
        return array;
    } else if constexpr (IsStringMap<T>::value) {
        Json object = Json::object();
        for (const auto& [key, element] : item)
            object[key] = value(element);
        return object;
    } else if constexpr (requires { item.toJson(); }) {
        return item.toJson();
    } else {
        return Json(item);
    }
}

template <typename T> void put(Json& object, const char* key, const T& item) {
    object[key] = value(item);
}

// Chosen over the general overload for optionals, as it is the more specialised; an absent value
// leaves the object untouched.
template <typename T> void put(Json& object, const char* key, const std::optional<T>& item) {
    if (item)
        object[key] = value(*item);
}

} // namespace materials::encoding
