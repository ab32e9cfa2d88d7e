#pragma once

#include <core/Expected.h>
#include <core/Forward.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Deployment addresses of the app. Each has a built-in default; the defaults file overrides it and the
// environment overrides both:
//
//   field                  defaults-file key            environment variable
//   primaryResourceHost    "app.primaryResourceHost"    CORVANE_RESOURCE_HOST
//   fallbackResourceHost   "app.fallbackResourceHost"   CORVANE_FALLBACK_RESOURCE_HOST
//   storePageURL           "app.storePageURL"           CORVANE_STORE_PAGE_URL
//   adBackEnd              "ads.backEnd"                CORVANE_AD_BACKEND
//   adUnits.editingBanner  "ads.editingBanner"          CORVANE_AD_EDITING_BANNER
//   adUnits.resultInterstitial "ads.resultInterstitial" CORVANE_AD_RESULT_INTERSTITIAL
//   adUnits.resultNative   "ads.resultNative"           CORVANE_AD_RESULT_NATIVE
//   adUnits.pickerInterstitial "ads.pickerInterstitial" CORVANE_AD_PICKER_INTERSTITIAL
//   adUnits.testBanner     "ads.testBanner"             CORVANE_AD_TEST_BANNER
//   adUnits.testInterstitial "ads.testInterstitial"     CORVANE_AD_TEST_INTERSTITIAL
//   aiServerURL            "app.aiServerURL"            CORVANE_AI_SERVER_URL
//   translationURL         "app.translationURL"         CORVANE_TRANSLATION_URL
//   aiTokenSuffix          "app.aiTokenSuffix"          CORVANE_AI_TOKEN_SUFFIX
//   aiTokenKey             "app.aiTokenKey"             CORVANE_AI_TOKEN_KEY
//   aiTokenIV              "app.aiTokenIV"              CORVANE_AI_TOKEN_IV
//   materialKey            "materials.key"              CORVANE_MATERIAL_KEY
//   materialIV             "materials.iv"               CORVANE_MATERIAL_IV
//   materialDecrypterKey   "materials.decrypterKey"     CORVANE_MATERIAL_DECRYPTER_KEY
//   photoLibraryFolder     "app.photoLibraryFolder"     (CORVANE_PHOTOS, read by the photo library)
//   supportEmail           "app.supportEmail"           CORVANE_SUPPORT_EMAIL
//
// A resource host must pass isResourceHost(); a store page must be an http(s) URL; the ad back end must
// be one of its names ("local"); an ad-unit id must pass isAdUnitID(); the material key must be at least
// 16 bytes, the material IV 32 hex digits, the decrypter key not empty. Values that do not are ignored
// (the value below them stays); why a resource host was refused is logged. The material keys and IV are
// never logged. The AI server must pass isResourceHost(), the translation address isServiceURL(); the
// token secrets must be printable ASCII of their exact length. Refused AI values are logged by their key
// only, never by their value.
struct AppSettings {
    // Which ads, consent and tracking services the app talks to. Only the local one exists: no ad
    // network is reachable from this platform, and the app must never send anything to one.
    enum class AdBackEnd { Local };

    // The ad-unit ids of the app's placements (the last id of each fallback chain), and the ids used
    // while the ads module is in test mode (the native placement uses the interstitial test id).
    struct AdUnitIDs {
        std::string editingBanner;
        std::string resultInterstitial;
        std::string resultNative;
        std::string pickerInterstitial;
        std::string testBanner;
        std::string testInterstitial;

        bool operator==(const AdUnitIDs& other) const = default;
    };

    // Where resource lists, packages and fonts are downloaded from, and the host tried after a failure
    // there.
    std::string primaryResourceHost;
    std::string fallbackResourceHost;
    // The app's page in the store.
    std::string storePageURL;
    AdBackEnd adBackEnd{AdBackEnd::Local};
    AdUnitIDs adUnits;
    // The AI server's base address (ends in "/"); every AI request goes to it followed by a path.
    std::string aiServerURL;
    // The prompt translation endpoint's base address; its path is appended.
    std::string translationURL;
    // Shared with the AI server, they sign every request: the 17-character suffix of the signed text and
    // the 16-character AES key and initialisation vector.
    std::string aiTokenSuffix;
    std::string aiTokenKey;
    std::string aiTokenIV;
    // The folder of the photo library; empty for the user's pictures folder. Only an absolute path is
    // taken.
    std::string photoLibraryFolder;
    // Where the feedback mails and the mail share target go: one address (local part, "@", domain; no
    // spaces or control characters), else the value is ignored.
    std::string supportEmail;

    // The material key string (its first 16 bytes key the deciphering of package members), the
    // initialisation vector of both material ciphers, and the key the filter-package decrypter hands to
    // its cipher.
    std::string materialKey;
    std::array<std::uint8_t, 16> materialIV{};
    std::string materialDecrypterKey;

    using Environment = std::function<std::optional<std::string>(const char* name)>;

    static AppSettings builtIn();
    static AppSettings load(const core::UserDefaults& defaults, const Environment& environment);
    // load() of the standard defaults and the process environment, once, on first use.
    static const AppSettings& current();

    // True for an https URL with a host and a path ending in "/", without user, query or fragment: a
    // base that the resource paths can be appended to. Plain http is taken only for a loopback address
    // (127.0.0.0/8, [::1]), where a test serves the resources itself; never for a name.
    static bool isResourceHost(std::string_view text);
    // The same, with the reason when it is not one.
    static core::Expected<void> checkResourceHost(std::string_view text);
    // True for an https URL with a host, without user, query or fragment (plain http only for a loopback
    // address, as for resource hosts).
    static bool isServiceURL(std::string_view text);
    // True for 1 to 128 characters of letters, digits and "-_./:~".
    static bool isAdUnitID(std::string_view text);

    bool operator==(const AppSettings& other) const = default;
};

} // namespace foundation
