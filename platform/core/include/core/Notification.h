#pragma once

#include <any>
#include <map>
#include <string>

namespace core {

// One posted notification: a name and user information whose values may be of any type.
struct Notification {
    using UserInfo = std::map<std::string, std::any>;

    std::string name;
    UserInfo userInfo;
};

} // namespace core
