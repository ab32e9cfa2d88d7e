#pragma once

#include <media/PhotoAuthorizationStatus.h>

#include <functional>
#include <set>
#include <string>

namespace media {

// Who decides the app's access to the photo library. Any thread.
class PhotoAuthorizer {
public:
    using Handler = std::function<void(PhotoAuthorizationStatus)>;

    virtual ~PhotoAuthorizer() = default;

    // The last known answer, without asking.
    virtual PhotoAuthorizationStatus status() const = 0;
    // Asks for read-write access. The handler runs once, on a thread of the authorizer's choosing,
    // never inline on the caller's thread.
    virtual void requestAuthorization(Handler handler) = 0;
    // The identifiers of the photos the user selected, for Limited access.
    virtual std::set<std::string> limitedSelection() const = 0;
    // Lets the user change the selection of Limited access.
    virtual void presentLimitedLibraryPicker() = 0;
};

} // namespace media
