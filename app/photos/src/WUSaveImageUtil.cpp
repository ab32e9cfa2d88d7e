/*
 * Saves pictures to the photo library, files them in the app's album and reports the result
 * through a completion callback. saveImage and the metadata form of saveImageToAlbum lead to
 * saveEncoded, which creates the photo from one file in the documents directory; the other entry
 * points lead to saveFromImages, which writes a temporary file per picture. Both look up or make
 * the album first, create the photos in one library change, and file them in a second change
 * started from the first one's callback. Once a photo exists the save counts as a success, and
 * only the message tells whether the album part worked.
 */
#include <photos/WUSaveImageUtil.h>

#include <foundation/AppSettings.h>

#include <media/PhotoLibrary.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/FileManager.h>
#include <core/UUID.h>

#include <mutex>

namespace photos {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoImage = "failed to general picture";
constexpr const char* kRestricted = "parental control, no access allowed";
constexpr const char* kRejected =
    "reject the current app access to the album, you need to open the access switch";
constexpr const char* kAlbumFailed = "Add To Album Failed";
constexpr const char* kAlbumSucceeded = "Add To Album Success";
constexpr const char* kVariantFailed = "saving image to camera roll failed";
constexpr const char* kVariantNoAlbum = "adding an image to the album failed, creat ablum failed";
constexpr const char* kVariantSucceeded = "successfully saved the image to the camera roll";

void report(const WUSaveImageUtil::Completion& completion, bool success, const char* message,
            WUSaveImageUtil::Info info = std::nullopt) {
    // Callers may pass an empty completion; the result is then dropped.
    if (completion)
        completion(success, message, info);
}

WUSaveImageUtil::Info assetInfo(std::string identifier) {
    return core::PropertyValue::Dictionary{{"imageAssetId", std::move(identifier)}};
}

bool isGranted(media::PhotoAuthorizationStatus status) {
    // Limited access lets the app add photos just as full access does.
    return status == media::PhotoAuthorizationStatus::Authorized ||
           status == media::PhotoAuthorizationStatus::Limited;
}

std::shared_ptr<media::PhotoLibrary> appLibrary() {
    static std::once_flag configured;
    // The shared library is configured once per process, before this function first fetches it, so
    // a folder setting changed later is not picked up here. An empty setting is passed on as
    // nullopt.
    std::call_once(configured, [] {
        const auto& folder = foundation::AppSettings::current().photoLibraryFolder;
        media::PhotoLibrary::configureShared(folder.empty() ? std::nullopt : std::optional<fs::path>(folder));
    });
    return media::PhotoLibrary::shared();
}

} // namespace

WUSaveImageUtil::WUSaveImageUtil() : WUSaveImageUtil(appLibrary(), core::FileManager::documentsDirectory()) {}

WUSaveImageUtil::WUSaveImageUtil(std::shared_ptr<media::PhotoLibrary> library, fs::path documentsDirectory)
    : m_library(std::move(library)), m_documents(std::move(documentsDirectory)) {}

// Keeps the other fields of the base but overwrites software and description. The orientation
// becomes 1, the Exif value for upright: a 6 left over from the base would make viewers turn the
// written pixels by a quarter.
gfx::ImageMetadata WUSaveImageUtil::stampedMetadata(std::optional<gfx::ImageMetadata> base) {
    gfx::ImageMetadata metadata;
    if (base) {
        metadata = std::move(*base);
        metadata.exifOrientation = 1;
    }
    metadata.software = std::string(albumTitle);
    metadata.description = "created by " + std::string(albumTitle);
    return metadata;
}

core::Expected<std::vector<std::uint8_t>>
WUSaveImageUtil::imageToData(const gfx::Image& image, const std::optional<gfx::ImageMetadata>& metadata) {
    const auto stamped = stampedMetadata(metadata);
    // JPEG has no alpha channel, so pictures with alpha have to go out as PNG.
    const bool alpha = imageHasAlpha(&image);
    // The user waits for the save: the fast PNG setting costs about a quarter more bytes for a small
    // fraction of the time.
    auto bytes = alpha ? gfx::ImageEncoder::png(image, stamped, gfx::ImageEncoder::PngCompression::Fast)
                       : gfx::ImageEncoder::jpeg(image, 1.0, stamped);
    if (!bytes)
        return core::failure("encoding-failed", "the " + std::to_string(image.pixelWidth()) + " × " +
                                                    std::to_string(image.pixelHeight()) +
                                                    " picture could not be encoded as " +
                                                    (alpha ? "PNG" : "JPEG") + " with its metadata");
    return std::move(*bytes);
}

bool WUSaveImageUtil::imageHasAlpha(const gfx::Image* image) {
    return image && image->hasAlpha();
}

// Only this entry point asks the user for access, and only while the status is undetermined. Bytes
// passed in encoded spare saveEncoded the encoding.
void WUSaveImageUtil::saveImage(std::shared_ptr<const gfx::Image> image, Completion completion,
                                std::shared_ptr<const std::vector<std::uint8_t>> encoded) const {
    if (!image) {
        report(completion, false, kNoImage);
        return;
    }
    switch (m_library->authorizationStatus()) {
    case media::PhotoAuthorizationStatus::NotDetermined:
        // The answer may come after the caller's object is gone, so the callback holds a copy of
        // it, along with shared ownership of the picture and the bytes.
        m_library->requestAuthorization([self = *this, image, completion, encoded](auto status) {
            if (isGranted(status))
                self.saveEncoded(image, std::nullopt, encoded, completion);
            else
                report(completion, false, kRejected);
        });
        return;
    case media::PhotoAuthorizationStatus::Restricted:
        report(completion, false, kRestricted);
        return;
    case media::PhotoAuthorizationStatus::Denied:
        report(completion, false, kRejected);
        return;
    case media::PhotoAuthorizationStatus::Authorized:
    case media::PhotoAuthorizationStatus::Limited:
        saveEncoded(std::move(image), std::nullopt, std::move(encoded), std::move(completion));
        return;
    }
}

void WUSaveImageUtil::saveImageToAlbum(std::shared_ptr<const gfx::Image> image,
                                       std::optional<gfx::ImageMetadata> metadata,
                                       Completion completion) const {
    if (!image) {
        report(completion, false, kNoImage);
        return;
    }
    // This way in reads no authorization status. The null pointer makes saveEncoded encode the
    // picture itself, stamped with the given metadata.
    saveEncoded(std::move(image), std::move(metadata), nullptr, std::move(completion));
}

// The picture must not be null, because the change body dereferences it; both callers test for
// that first.
void WUSaveImageUtil::saveEncoded(std::shared_ptr<const gfx::Image> image,
                                  std::optional<gfx::ImageMetadata> metadata,
                                  std::shared_ptr<const std::vector<std::uint8_t>> encoded,
                                  Completion completion) const {
    // Looked up (or made) before the photo: a save that fails may still leave the album behind.
    const auto album = collection();
    // The extension is chosen here and the format in imageToData, so both must use the same test.
    // Bytes passed in encoded must fit it too: PNG for a picture with alpha, JPEG otherwise.
    const bool hasAlpha = imageHasAlpha(image.get());
    // The name is fixed, so the next save of the same kind replaces this file, and it stays in the
    // documents directory after the save.
    const fs::path file = m_documents / (hasAlpha ? "Corvane.png" : "Corvane.jpg");

    struct Outcome {
        bool fileFailed{false};
        std::string assetId;
    };
    // The change body returns nothing, so it passes its result to the completion through this
    // object, which both lambdas keep alive.
    auto outcome = std::make_shared<Outcome>();
    auto library = m_library;
    auto body = [image, metadata, encoded, file, outcome](media::PhotoChangeRequest& request) {
        // Captures are const inside this lambda, so a local copy of the pointer takes the newly
        // encoded bytes. Bytes that were passed in are written unchanged, without the metadata
        // stamp.
        auto data = encoded;
        if (!data) {
            auto bytes = imageToData(*image, metadata);
            if (bytes)
                data = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
        }
        // The saved picture is the user's, not the program's state: a new file's mode, like its copy
        // in the library.
        if (!data || !core::FileManager::createDirectory(file.parent_path()) ||
            !core::FileManager::writeAtomically(
                file, std::string_view(reinterpret_cast<const char*>(data->data()), data->size()),
                core::FileManager::NewFileAccess::Umask)) {
            // Nothing has been requested at this point, and an empty change need not report an
            // error. The completion therefore tests this flag before it looks at created.
            outcome->fileFailed = true;
            return;
        }
        // The identifier is handed out while the change is still being made, so it counts only
        // once the completion receives a successful created.
        outcome->assetId = request.creationRequestForAssetFromImage(file);
    };
    library->performChanges(body, [library, album, outcome, completion](core::Expected<void> created) {
        if (outcome->fileFailed) {
            report(completion, false, kAlbumFailed, assetInfo(std::string(noAsset)));
            return;
        }
        const auto id = outcome->assetId;
        if (!created || id.empty()) {
            report(completion, false, kAlbumFailed, assetInfo(id));
            return;
        }
        // From here on the photo exists: whatever happens to the album, the save succeeded.
        if (!album) {
            report(completion, true, kAlbumFailed, assetInfo(id));
            return;
        }
        // Set by the second change's body and read in its completion, because a change that files
        // nothing could still report success.
        auto found = std::make_shared<bool>(false);
        library->performChanges(
            [library, album, id, found](media::PhotoChangeRequest& request) {
                // Looked up whatever the access level: under limited access the app's own new photo is
                // not among the selected ones, yet it may file it.
                if (!library->fileForAsset(id))
                    return;
                *found = true;
                const std::string ids[] = {id};
                request.addAssets(*album, ids);
            },
            [id, found, completion](core::Expected<void> filed) {
                // The condition groups as (*found && filed), so the success message needs both:
                // the photo was found and the change went through. The flag stays true in either
                // case.
                report(completion, true, *found && filed ? kAlbumSucceeded : kAlbumFailed, assetInfo(id));
            });
    });
}

// Takes the first album whose title equals albumTitle exactly, and makes one if there is none. An
// album the user has renamed no longer matches, so the next save makes a new one.
core::Expected<std::string> WUSaveImageUtil::collection() const {
    const auto albums = m_library->fetchAssetCollections(media::AssetCollectionType::Album,
                                                         media::AssetCollectionSubtype::AlbumRegular);
    for (std::size_t i = 0; i < albums.count(); ++i) {
        const auto& album = albums.object(i);
        if (album.localizedTitle && *album.localizedTitle == albumTitle)
            return album.localIdentifier;
    }
    std::string identifier;
    // This variant waits for the change to finish, which is why the body may write to a local
    // variable by reference.
    auto made = m_library->performChangesAndWait([&](media::PhotoChangeRequest& request) {
        identifier = request.creationRequestForAssetCollection(std::string(albumTitle));
    });
    if (!made)
        return core::Unexpected(made.error());
    // A change can succeed without yielding an identifier; that counts as a failure, so callers
    // never get an empty album id.
    if (identifier.empty())
        return core::failure("unwritable-library",
                             "the album \"" + std::string(albumTitle) + "\" was not made");
    return identifier;
}

void WUSaveImageUtil::saveImageToAlbum(std::shared_ptr<const gfx::Image> image, Completion completion) const {
    std::vector<std::shared_ptr<const gfx::Image>> images;
    // A null picture leaves the list empty, which saveFromImages answers with the no-image
    // failure.
    if (image)
        images.push_back(std::move(image));
    saveFromImages(std::move(images), false, std::move(completion));
}

void WUSaveImageUtil::saveImages(std::vector<std::shared_ptr<const gfx::Image>> images,
                                 Completion completion) const {
    saveFromImages(std::move(images), true, std::move(completion));
}

// batch decides two things: whether access must already be granted, and whether the result carries
// a list under assetIds or a single identifier under imageAssetId.
void WUSaveImageUtil::saveFromImages(std::vector<std::shared_ptr<const gfx::Image>> images, bool batch,
                                     Completion completion) const {
    // Only the first entry is tested here, so a leading null fails the whole call, while later
    // nulls are skipped in the change body.
    if (images.empty() || !images.front()) {
        report(completion, false, kNoImage);
        return;
    }
    // A batch does not ask the user for access: an undetermined status is reported as a rejection.
    if (batch && !isGranted(m_library->authorizationStatus())) {
        report(completion, false, kRejected);
        return;
    }
    const auto album = collection();
    auto ids = std::make_shared<std::vector<std::string>>();
    auto library = m_library;
    // The library takes photos from files: each image goes through a private file of its own, which the
    // library copies while the change is made.
    auto body = [images, ids](media::PhotoChangeRequest& request) {
        const fs::path folder = core::FileManager::temporaryDirectory();
        for (const auto& image : images) {
            if (!image)
                continue;
            const bool alpha = imageHasAlpha(image.get());
            auto bytes = alpha ? gfx::ImageEncoder::png(*image, {}, gfx::ImageEncoder::PngCompression::Fast)
                               : gfx::ImageEncoder::jpeg(*image, 1.0);
            const fs::path file = folder / ("save-" + core::UUID().uuidString() + (alpha ? ".png" : ".jpg"));
            // A picture that cannot be encoded or written is skipped and the rest go on.
            // Identifiers therefore need not line up with the input: if the second of three
            // pictures fails, ids holds two entries.
            if (!bytes ||
                !core::FileManager::writeAtomically(
                    file, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())))
                continue;
            auto id = request.creationRequestForAssetFromImage(file);
            // The file may go only after the creation request, which reads it. It is removed even
            // when no identifier came back, so refused pictures leave nothing behind.
            core::FileManager::removeItem(file);
            if (!id.empty())
                ids->push_back(std::move(id));
        }
    };
    library->performChanges(body, [library, album, ids, batch, completion](core::Expected<void> created) {
        // One created photo is enough to go on; the save fails only if the change failed or no
        // picture got an identifier.
        if (!created || ids->empty()) {
            report(completion, false, kVariantFailed);
            return;
        }
        core::PropertyValue::Array idList(ids->begin(), ids->end());
        // front() relies on the test above, which has already returned for an empty list.
        auto info = batch ? core::PropertyValue::Dictionary{{"assetIds", idList}}
                          : core::PropertyValue::Dictionary{{"imageAssetId", ids->front()}};
        if (!album) {
            report(completion, true, kVariantNoAlbum);
            return;
        }
        // The photos are filed in a second change, so a failure here cannot undo the creation of
        // the photos in the first.
        library->performChanges(
            [album, ids](media::PhotoChangeRequest& request) { request.addAssets(*album, *ids); },
            [info, completion](core::Expected<void> filed) {
                // The photos exist either way; only their album is missing when filing failed.
                report(completion, true, filed ? kVariantSucceeded : kVariantNoAlbum, info);
            });
    });
}

} // namespace photos
