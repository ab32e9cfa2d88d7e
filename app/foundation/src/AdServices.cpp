/*
 * Chooses the ads, consent and tracking-authorization services by the settings' ad back end and
 * sets all three as the shared ones together.
 */
#include <foundation/AdServices.h>
#include <foundation/AppSettings.h>

#include <services/Consent.h>
#include <services/LocalAds.h>
#include <services/TrackingAuthorization.h>

namespace foundation {

void installAdServices(const AppSettings& settings) {
    // Without a default label, compilers can warn about an unhandled back end; such a value would
    // install nothing.
    switch (settings.adBackEnd) {
    case AppSettings::AdBackEnd::Local:
        services::Ads::setShared(std::make_shared<services::LocalAds>());
        services::Consent::setShared(std::make_shared<services::LocalConsent>());
        services::TrackingAuthorization::setShared(std::make_shared<services::LocalTrackingAuthorization>());
        break;
    }
}

} // namespace foundation
