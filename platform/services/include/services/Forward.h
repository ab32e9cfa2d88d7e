/*
 * Lets headers use service classes by reference or smart pointer without including their
 * definitions; code that calls members, derives from a class or converts to its base still needs
 * the full definition.
 */
#pragma once

// Declarations of platform_services' types, for headers that only name them.
namespace services {

class Analytics;
class JsonLinesAnalytics;
class RecordingAnalytics;
class CrashReporter;

class Ads;
class LocalAds;
class RecordingAds;
class BannerView;
class BannerViewDelegate;
class BannerContainerView;
// The delegate below takes this ad by reference and the ad holds the delegate weakly, so naming
// both here avoids an include cycle.
class InterstitialAd;
class FullScreenContentDelegate;
class FullScreenPlaceholderController;
class NativeAd;
class NativeAdDelegate;
class NativeAdLoader;
class NativeAdLoaderDelegate;
class NativeAdView;
// A weak_ptr member accepts this incomplete type, but passing it as a ui::View needs MediaView.h.
class MediaView;
class Consent;
class LocalConsent;
class RecordingConsent;
class TrackingAuthorization;
class LocalTrackingAuthorization;
class RecordingTrackingAuthorization;

class ProcessLauncher;
class SpawnProcessLauncher;
class RecordingProcessLauncher;
class DesktopSession;
class DesktopURLOpener;
class MailComposer;
class DesktopMailComposer;
class RecordingMailComposer;
class MimeMessage;
class ShareService;
class DesktopShareService;
class RecordingShareService;
class PrintService;
class DesktopPrintService;
class RecordingPrintService;
class ReviewPrompt;
class LoggedReviewPrompt;
class RecordingReviewPrompt;
class WebEngine;
class WebEngineDelegate;
class DesktopWebEngine;
class RecordingWebEngine;

} // namespace services
