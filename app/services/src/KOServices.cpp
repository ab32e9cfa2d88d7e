/*
 * Talks to the AI server for one client: uploads images, posts forms, polls storage for results,
 * translates prompts and reports failures. Calls that return a value wait in Task::await until a
 * callback resumes them with a value or an error, and the error is thrown on the waiting side. One
 * mutex guards the request slots, the task, the pending download wait and two counters. cancel()
 * raises both counters, so work begun earlier notices and ends as cancelled; a new download raises
 * only m_downloadSequence, which ends an earlier wait. Waits are completed and requests cancelled
 * with the mutex released.
 */
#include <aiservices/KOServices.h>

#include <foundation/AppConfig.h>
#include <foundation/AppSettings.h>

#include <materials/Managers/MaterialDownloader.h>

#include <net/CloudStorage.h>
#include <net/HttpClient.h>
#include <net/Reachability.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <core/Date.h>
#include <core/DateFormatter.h>
#include <core/DispatchQueue.h>
#include <core/LocaleIdentifier.h>
#include <core/Logger.h>
#include <core/URL.h>
#include <core/UUID.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

namespace aiservices {

namespace {

// Replies of the AI server and the translation endpoint are small JSON documents.
constexpr std::uint64_t kMaxReplyBytes = 1u << 20;
// Reply bodies are logged up to this many bytes.
constexpr std::size_t kLoggedBodyBytes = 2048;
// Joined straight to the configured host, so the slash between them must come from the host.
constexpr const char* kReportPath = "ko/except/tel/";
// Starts with a slash, so translatePrompt() takes one off the end of the configured address.
constexpr const char* kTranslationPath = "/translate_a/single";

// A string goes into the form bare, since dump() would put it in quotes. Other values go as their
// JSON text, so the number 5 gives 5 and a true gives true.
std::string formValue(const core::json::Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

net::HttpRequest::FormFields formFields(const KOServices::Dictionary& parameters) {
    net::HttpRequest::FormFields fields;
    // Parameters that are not an object give an empty form instead of an error.
    if (!parameters.is_object())
        return fields;
    for (const auto& [key, value] : parameters.items())
        fields.emplace_back(key, formValue(value));
    return fields;
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. A three-byte
// character adds 1, just as an ASCII letter does.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xc0) != 0x80)
            ++count;
    }
    return count;
}

// The parameters for the log: the prompt shows as its length only.
std::string describeParameters(const KOServices::Dictionary& parameters) {
    std::string text = "{";
    for (const auto& [key, value] : parameters.items()) {
        if (text.size() > 1)
            text += ", ";
        text += key + ": ";
        // get_ref() needs a string, so a prompt of another type is written out like the other
        // values.
        if (key == "prompt" && value.is_string())
            text +=
                "<" + std::to_string(characterCount(value.get_ref<const std::string&>())) + " characters>";
        else
            text += value.dump();
    }
    return text + "}";
}

// At most kLoggedBodyBytes of `body`, cut at a character boundary.
std::string bodyForLog(std::string_view body) {
    if (body.size() <= kLoggedBodyBytes)
        return std::string(body);
    // The body is longer than the limit here, so body[end] exists: it is the first byte left out.
    // When it continues a character, the cut moves back to that character's lead byte. With a
    // three-byte character at 2047 to 2049, end goes from 2048 to 2047 and the whole character is
    // left out.
    std::size_t end = kLoggedBodyBytes;
    while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xc0) == 0x80)
        --end;
    return std::string(body.substr(0, end)) + " ... (" + std::to_string(body.size()) + " bytes)";
}

// The reply's `data`, or the error its status stands for.
KOServices::Dictionary judgeReply(const std::string& body) {
    auto reply = core::json::parse(body);
    if (!reply || !reply->is_object()) {
        core::Logger::error("数据异常");
        throw KOServicesError::serviceError();
    }
    // Logged only once it is known to be an object; an unreadable reply leaves just the error line
    // above.
    core::Logger::info(bodyForLog(body));
    auto status = reply->find("status");
    // The status has to be a string: the number 200 skips this block and ends as serviceError like
    // a missing status.
    if (status != reply->end() && status->is_string()) {
        const auto& text = status->get_ref<const std::string&>();
        if (text == "200") {
            auto data = reply->find("data");
            if (data != reply->end() && data->is_object())
                return *data;
            core::Logger::error("数据解析异常");
            throw KOServicesError::invalidJSON();
        }
        // This status gets its own error so that callers can tell it from the rest, which share
        // serviceError.
        if (text == "107")
            throw KOServicesError::invalidToken();
        throw KOServicesError::serviceError();
    }
    core::Logger::error(status == reply->end() ? std::string("响应状态异常")
                                               : "响应状态异常 " + status->dump());
    throw KOServicesError::serviceError();
}

// Every string at [0][i][0] of the answer, joined in order; nothing when there is none.
std::optional<std::string> translatedText(const std::string& body) {
    auto answer = core::json::parse(body);
    if (!answer || !answer->is_array() || answer->empty() || !(*answer)[0].is_array())
        return std::nullopt;
    // Stays empty until a string turns up, so an answer without one differs from a translation
    // that is an empty string. For [[["Good ","x"],["day","y"]]] the pieces give "Good day";
    // segments of another shape are skipped.
    std::optional<std::string> text;
    for (const auto& segment : (*answer)[0]) {
        if (segment.is_array() && !segment.empty() && segment[0].is_string())
            text = text.value_or("") + segment[0].get<std::string>();
    }
    return text;
}

std::string describe(const net::HttpError& error) {
    return error.message.empty() ? std::string(net::toString(error.code)) : error.message;
}

core::Unexpected<KOServicesError> failed(KOServicesError error) {
    return core::Unexpected(std::move(error));
}

// Results are decoded under this pixel count, whatever the image loader's own limit.
constexpr std::uint64_t kMaxResultPixels = 40'000'000;
// Seconds between two tries. The shorter delay below is for polls whose remaining budget is near
// the expected time.
constexpr double kDownloadRetryDelay = 3.0;
constexpr double kCloseToExpectedDelay = 1.0;

// What a downloaded result file holds.
struct ReadResult {
    // Set only when the file decoded, and then refusal is empty.
    std::shared_ptr<gfx::Image> image;
    // Why the result is refused for good (too large, or it ends before its picture does): never worth
    // another try. Neither an image nor a refusal: not a result yet.
    std::optional<std::string> refusal;
};

// Decodes a downloaded result; the temporary file is left to the caller.
ReadResult readResult(const CloudStorageFile& file, const KOServices::ResultDecoder& decode) {
    // Tested before the path, so a file marked too large is refused and not tried again.
    if (file.tooLarge)
        return {nullptr, "a result is too large"};
    // No file counts as not there yet, which lets the callers wait and try again.
    if (!file.path)
        return {};
    std::error_code error;
    // A size that cannot be read does not refuse the file; decoding decides then.
    auto size = std::filesystem::file_size(*file.path, error);
    if (!error && size > CloudStorageManager::maxDownloadBytes)
        return {nullptr, "a result is too large"};
    // A configured decoder replaces the standard one. To refuse a file for good it has to use the
    // error codes tested below, since other errors lead to another try.
    auto decoded = decode ? decode(*file.path) : KOServices::standardResultDecoding(*file.path);
    if (decoded.hasValue() && decoded.value())
        return {decoded.value(), std::nullopt};
    // Success with a null image is no refusal either, so it also leads to another try.
    if (decoded.hasValue())
        return {};
    const auto& why = decoded.error();
    if (why.code == "too-large")
        return {nullptr, "a result is too large"};
    // A broken result stays broken: the storage holds whole objects only.
    if (why.code == "truncated")
        return {nullptr, "a result does not decode whole: " + why.message};
    return {};
}

// A failed removal is ignored, because the outcome of the download does not depend on it.
void removeFile(const CloudStorageFile& file) {
    if (!file.path)
        return;
    std::error_code ignored;
    std::filesystem::remove(*file.path, ignored);
}

// Keeps a copy of a result at its own path under the documents folder, when that path is a safe relative
// one; anything that would land elsewhere gets no copy.
void mirror(const std::filesystem::path& file, const std::string& path) {
    if (path.empty() || path.front() == '/')
        return;
    auto target = materials::MaterialDownloader::localFileURL(path);
    if (!target)
        return;
    std::error_code ignored;
    // copy_file() does not create folders, so the parents come first. Errors are dropped in both
    // calls: the mirror is an extra, and the image is delivered without it.
    std::filesystem::create_directories(target->parent_path(), ignored);
    // An existing copy stays as it is.
    std::filesystem::copy_file(file, *target, std::filesystem::copy_options::none, ignored);
}

// Decoding a result may take long, so it never runs on the main queue: `file` is read, mirrored under
// `path` when it reads, and removed on a background queue, and `then` gets what it read on the main queue.
void readOffMain(CloudStorageFile file, KOServices::ResultDecoder decode, std::string path,
                 std::function<void(ReadResult)> then) {
    core::DispatchQueue::global().async(
        [file = std::move(file), decode = std::move(decode), path = std::move(path), then = std::move(then)] {
            auto read = readResult(file, decode);
            if (read.image) {
                core::Logger::debug("downloaded " + file.path->string());
                // The copy has to be made before removeFile() takes its source away.
                mirror(*file.path, path);
            }
            removeFile(file);
            core::DispatchQueue::main().async([then, read = std::move(read)] { then(read); });
        });
}

// What a poll of several results read: the last file that reads (the one shown) and its position.
struct PollRead {
    ReadResult read;
    std::size_t position{0};
};

// As readOffMain, for the files of one poll: read from the last to the first until one reads, all removed,
// none mirrored. A refusal is kept only when no file reads.
void readAnyOffMain(std::vector<CloudStorageFile> files, KOServices::ResultDecoder decode,
                    std::function<void(PollRead)> then) {
    core::DispatchQueue::global().async(
        [files = std::move(files), decode = std::move(decode), then = std::move(then)] {
            PollRead found;
            // The test i-- > 0 compares before it subtracts, so the unsigned index reaches 0 and
            // the loop still ends. Of three files where only the middle one reads, 2 is tried, 1
            // is kept with position 1, and 0 is not decoded.
            for (std::size_t i = files.size(); i-- > 0;) {
                auto read = readResult(files[i], decode);
                if (read.image) {
                    // Replaces the whole struct, so a refusal kept from a file tried earlier is
                    // gone once one reads.
                    found = {std::move(read), i};
                    break;
                }
                // The first refusal met is kept, which is the one nearest the end of the list.
                if (!found.read.refusal)
                    found.read.refusal = std::move(read.refusal);
            }
            // Covers the files the loop did not get to as well; the break above would otherwise
            // leave them on disk.
            for (const auto& file : files)
                removeFile(file);
            core::DispatchQueue::main().async([then, found = std::move(found)] { then(found); });
        });
}

// A wait budget as the log shows it: "9.0", "2.5".
std::string seconds(double value) {
    // The finite test and the bound of 1e15 keep the cast to long long in range. Other values take
    // the path below.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value)) + ".0";
    char text[32];
    // Without a format, to_chars() writes the shortest text that reads back as the same double,
    // which fits in 32 characters.
    auto [end, ignored] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

} // namespace

core::Expected<std::shared_ptr<gfx::Image>>
KOServices::standardResultDecoding(const std::filesystem::path& file) {
    gfx::ImageDecoder::Options options;
    // A result of 8000 by 5000 pixels has exactly this count.
    options.maxPixelCount = kMaxResultPixels;
    // A picture that ends early is to fail and not come back partly filled; readResult() turns the
    // "truncated" code into a refusal.
    options.requireComplete = true;
    return gfx::ImageDecoder::decodeFile(file, options);
}

KOServices::Configuration KOServices::Configuration::standard() {
    const auto& settings = foundation::AppSettings::current();
    // Fields not set here keep their defaults. An unset HTTP client, reachability or decoder is
    // replaced where it is used, by the shared object or by standardResultDecoding().
    Configuration configuration;
    configuration.host = settings.aiServerURL;
    configuration.translationURL = settings.translationURL;
    configuration.secrets = RequestTokenSecrets::current();
    configuration.appVersion = foundation::AppConfig::shared().appVersion();
    return configuration;
}

// The storage manager is built from the members, because the parameters have been moved from by
// then. Members are initialised in the order of their declaration, so the ones it reads must be
// declared before it.
KOServices::KOServices(std::string uploadDir, std::string functionName, double uploadTimeoutInterval,
                       Configuration configuration)
    : m_id(core::UUID().uuidString()), m_uploadDir(std::move(uploadDir)),
      m_functionName(std::move(functionName)), m_uploadTimeoutInterval(uploadTimeoutInterval),
      m_configuration(std::move(configuration)),
      m_cloudStorageManager(std::make_shared<CloudStorageManager>(m_uploadDir, m_uploadTimeoutInterval,
                                                                  m_configuration.storage)) {}

KOServices::~KOServices() = default;

// Hands out a copy, so the lock is not held while the caller uses the task.
std::optional<core::Task> KOServices::task() const {
    std::lock_guard lock(m_mutex);
    return m_task;
}

// Only replaces the task; unlike launchJob(), it does not cancel the one it replaces.
void KOServices::setTask(std::optional<core::Task> task) {
    std::lock_guard lock(m_mutex);
    m_task = std::move(task);
}

// Takes the pending work out under the lock and acts on it after release. perform() runs a
// caller's completion, and cancelling the task can run a handler that calls endDownloadSequence();
// both may need m_mutex again.
void KOServices::cancel() {
    net::HttpTask request;
    net::HttpTask translation;
    std::optional<core::Task> task;
    std::optional<core::DispatchWorkItem> downloadWorkItem;
    std::optional<core::DispatchWorkItem> cancelWait;
    {
        std::lock_guard lock(m_mutex);
        // The changed cancel count makes keepRequest() cancel a request that is just being sent,
        // and ends a download whose file is still being read. The changed sequence makes
        // takeWait() and scheduleWait() refuse, so no further try is planned.
        ++m_cancelCount;
        ++m_downloadSequence;
        request = std::exchange(m_requestTask, {});
        translation = std::exchange(m_translateRequest, {});
        // Copied and not taken out, so task() still returns it afterwards.
        task = m_task;
        downloadWorkItem = std::exchange(m_downloadWorkItem, std::nullopt);
        cancelWait = std::exchange(m_cancelWaitDownloadWorkItem, std::nullopt);
    }
    request.cancel();
    // Reports and any request whose task was replaced by a later one.
    httpClient().cancel(m_owner);
    translation.cancel();
    m_cloudStorageManager->cancel();
    if (downloadWorkItem)
        downloadWorkItem->cancel();
    // Completes the waiting download with `cancel`. Its retry was dropped just above, so nothing
    // else would resume the caller.
    if (cancelWait)
        cancelWait->perform();
    // The sequence has already moved on, so a download handler run by this holds an old number and
    // endDownloadSequence() returns at once.
    if (task)
        task->cancel();
}

std::string KOServices::uploadImage(std::shared_ptr<gfx::Image> image, bool isPNG,
                                    std::optional<std::string> name) {
    if (!isReachable())
        throw KOServicesError::networkError();
    if (!image)
        throw KOServicesError::inputEmpty(KOServicesError::InputEmpty::source);
    // JPEG has no alpha channel, so an image with one goes as PNG even when isPNG is false. The
    // choice also sets the content type and the generated extension, while a name passed in is
    // used as it is, whatever its extension.
    bool png = isPNG || image->hasAlpha();
    auto data = png ? gfx::ImageEncoder::png(*image) : gfx::ImageEncoder::jpeg(*image, 1.0);
    if (!data || data->empty())
        throw KOServicesError::inputEmpty(KOServicesError::InputEmpty::source);
    auto fileName = name ? *name : core::UUID().uuidString() + (png ? ".png" : ".jpg");
    return upload(std::string(data->begin(), data->end()), png ? "image/png" : "image/jpeg", fileName);
}

std::string KOServices::upload(std::string imageData, const std::string& contentType,
                               std::optional<std::string> filename) {
    if (!isReachable())
        throw KOServicesError::networkError();
    // Without a filename the object gets a bare UUID with no extension.
    auto name = filename ? *filename : core::UUID().uuidString();
    using Outcome = std::variant<std::string, KOServicesError>;
    auto manager = m_cloudStorageManager;
    auto outcome = core::Task::await<Outcome>([&](core::Continuation<Outcome> continuation) {
        manager->upload(std::move(imageData), name, contentType,
                        [continuation](std::optional<std::string> path, CloudStorageState state) {
                            // A path that arrives with the cancelled state still counts as
                            // cancelled. Without a path, a timeout keeps its own error and the
                            // remaining states become uploadFailed.
                            if (path && state != CloudStorageState::cancelled)
                                continuation.resume(std::move(*path));
                            else if (state == CloudStorageState::cancelled)
                                continuation.resume(KOServicesError::cancel());
                            else if (state == CloudStorageState::timeout)
                                continuation.resume(
                                    KOServicesError::timeout(KOServicesError::Timeout::upload));
                            else
                                continuation.resume(KOServicesError::uploadFailed());
                        });
    });
    if (auto* error = std::get_if<KOServicesError>(&outcome))
        throw *error;
    return std::get<std::string>(std::move(outcome));
}

void KOServices::download(const std::string& path, int tryCount, DownloadCompletion complete) {
    // The new sequence ends an earlier wait of this client with `cancel`, as there is room for one
    // wait only.
    attemptDownload(path, tryCount, std::move(complete), beginDownloadSequence());
}

// Makes one try: fetches the file, reads it off the main queue, then completes or plans the next
// try. tryCount is the number of retries left, so a call with 2 tries at 2, 1 and 0, three
// downloads in all, before it ends in the download timeout. The tries share one sequence number,
// which is how a cancel or a newer download stops the chain during a wait.
void KOServices::attemptDownload(const std::string& path, int tryCount, DownloadCompletion complete,
                                 std::uint64_t sequence) {
    if (!isReachable()) {
        complete(failed(KOServicesError::networkError()));
        return;
    }
    core::Logger::debug("download try count " + std::to_string(tryCount));
    if (!m_cloudStorageManager->address(path)) {
        // A server path that forms no address is a result we cannot have, not the user's cancel.
        core::Logger::error("a result path forms no address");
        complete(failed(KOServicesError::outputEmpty()));
        return;
    }
    std::weak_ptr<KOServices> weakSelf = weak_from_this();
    // A cancel() from here on ends this attempt with `cancel`, even once its file is in.
    const auto cancelsBefore = cancelCount();
    m_cloudStorageManager->download(path, [weakSelf, path, tryCount, complete, sequence, cancelsBefore,
                                           decode = m_configuration.resultDecoder](CloudStorageFile file,
                                                                                   CloudStorageState state) {
        // A failed transfer ends the download without a retry. States not named here go on to the
        // reading step, where a missing file leads to another try.
        if (state == CloudStorageState::failed) {
            complete(failed(KOServicesError::networkError()));
            return;
        }
        if (state == CloudStorageState::cancelled) {
            complete(failed(KOServicesError::cancel()));
            return;
        }
        readOffMain(std::move(file), decode, path,
                    [weakSelf, path, tryCount, complete, sequence, cancelsBefore](ReadResult read) {
                        auto self = weakSelf.lock();
                        // Comes before the image test, so a cancel during decoding wins over a
                        // result that did read.
                        if (self && self->cancelCount() != cancelsBefore) {
                            complete(failed(KOServicesError::cancel()));
                            return;
                        }
                        if (read.image) {
                            complete(read.image);
                            return;
                        }
                        if (read.refusal) {
                            core::Logger::error(*read.refusal);
                            complete(failed(KOServicesError::outputEmpty()));
                            return;
                        }
                        // With the client gone nothing can plan another try, so this ends like
                        // running out of them.
                        if (tryCount == 0 || !self) {
                            complete(failed(KOServicesError::timeout(KOServicesError::Timeout::download)));
                            return;
                        }
                        // The next attempt keeps the client alive through the wait.
                        core::DispatchWorkItem retry([self, path, tryCount, complete, sequence] {
                            // When takeWait() refuses, whoever emptied the slots has also taken
                            // cancelWait to perform it, so there is nothing left to complete here.
                            if (self->takeWait(sequence))
                                self->attemptDownload(path, tryCount - 1, complete, sequence);
                        });
                        core::DispatchWorkItem cancelWait(
                            [complete] { complete(failed(KOServicesError::cancel())); });
                        core::Logger::debug("download will start after 3s");
                        // Refused when the sequence moved on while the file was being fetched or
                        // read. Neither work item was kept then, so the completion has to be
                        // called here.
                        if (!self->scheduleWait(sequence, kDownloadRetryDelay, retry, cancelWait))
                            complete(failed(KOServicesError::cancel()));
                    });
    });
}

void KOServices::downloadResults(std::vector<std::string> paths, double maxWaitTimeInterval,
                                 std::optional<double> expectedLeftTimeInterval,
                                 DownloadResultsCompletion complete) {
    // Tested before a sequence begins, so an unreachable network does not end an earlier
    // download's wait.
    if (!isReachable()) {
        complete(failed(KOServicesError::networkError()));
        return;
    }
    pollResults(paths, maxWaitTimeInterval, expectedLeftTimeInterval, std::move(complete),
                beginDownloadSequence());
}

// Makes one poll over the paths. maxWaitTimeInterval is a budget that shrinks by the planned
// delays and not by the time transfers take. Starting at 7 without an expected time, polls run
// with 7, 4, 1 and 0 left, the last step being held at 0, and the one at 0 ends in the timeout if
// nothing reads.
void KOServices::pollResults(const std::vector<std::string>& paths, double maxWaitTimeInterval,
                             std::optional<double> expectedLeftTimeInterval,
                             DownloadResultsCompletion complete, std::uint64_t sequence) {
    if (!isReachable()) {
        complete(failed(KOServicesError::networkError()));
        return;
    }
    core::Logger::debug("left wait time interval " + seconds(maxWaitTimeInterval) + "s");
    std::weak_ptr<KOServices> weakSelf = weak_from_this();
    // A cancel() from here on ends this poll with `cancel`, even once its files are in.
    const auto cancelsBefore = cancelCount();
    m_cloudStorageManager->downloadAll(
        paths,
        [weakSelf, paths, maxWaitTimeInterval, expectedLeftTimeInterval, complete, sequence, cancelsBefore,
         decode = m_configuration.resultDecoder](std::vector<std::string> urlStrings,
                                                 std::vector<CloudStorageFile> files, bool wasCancelled) {
            // The reading step that removes the files is not reached on this path, so those that
            // did come in are removed here.
            if (wasCancelled) {
                for (const auto& file : files)
                    removeFile(file);
                complete(failed(KOServicesError::cancel()));
                return;
            }
            if (files.empty()) {
                complete(failed(KOServicesError::outputEmpty()));
                return;
            }
            readAnyOffMain(
                std::move(files), decode,
                [weakSelf, paths, maxWaitTimeInterval, expectedLeftTimeInterval, complete, sequence,
                 cancelsBefore, urlStrings = std::move(urlStrings)](PollRead found) mutable {
                    auto self = weakSelf.lock();
                    if (self && self->cancelCount() != cancelsBefore) {
                        complete(failed(KOServicesError::cancel()));
                        return;
                    }
                    if (found.read.image) {
                        // Moves the address of the image shown to the front by trading places:
                        // with position 2, a, b, c becomes c, b, a. This needs urlStrings to run
                        // parallel to the files, with one entry for each.
                        std::swap(urlStrings[0], urlStrings[found.position]);
                        complete(DownloadedResults{std::move(urlStrings), found.read.image});
                        return;
                    }
                    if (found.read.refusal) {
                        core::Logger::error(*found.read.refusal);
                        complete(failed(KOServicesError::outputEmpty()));
                        return;
                    }
                    // Tested after the files were read, so a poll with no budget left still gets
                    // its chance to find a result.
                    if (maxWaitTimeInterval <= 0) {
                        complete(failed(KOServicesError::timeout(KOServicesError::Timeout::download)));
                        return;
                    }
                    // Polls come faster while the budget is within 3 of the expected value, which
                    // stays the same from poll to poll. With 10 expected and a budget of 20, the
                    // budget goes 20, 17, 14, 11 in threes, then 10, 9, 8, 7, 6 in ones, then 3
                    // and 0.
                    double delay = kDownloadRetryDelay;
                    if (expectedLeftTimeInterval && *expectedLeftTimeInterval > 0 &&
                        std::fabs(*expectedLeftTimeInterval - maxWaitTimeInterval) <= 3)
                        delay = kCloseToExpectedDelay;
                    double next = std::max(0.0, maxWaitTimeInterval - delay);
                    if (!self) {
                        complete(failed(KOServicesError::outputEmpty()));
                        return;
                    }
                    // The next poll holds the client weakly: a client released meanwhile polls no
                    // more.
                    core::DispatchWorkItem retry([weakSelf, paths, next, expectedLeftTimeInterval, complete,
                                                  sequence] {
                        auto client = weakSelf.lock();
                        if (client && client->takeWait(sequence))
                            client->pollResults(paths, next, expectedLeftTimeInterval, complete, sequence);
                    });
                    core::DispatchWorkItem cancelWait(
                        [complete] { complete(failed(KOServicesError::cancel())); });
                    if (!self->scheduleWait(sequence, delay, retry, cancelWait))
                        complete(failed(KOServicesError::cancel()));
                });
        });
}

std::shared_ptr<gfx::Image> KOServices::download(const std::optional<std::string>& originalImage,
                                                 const std::string& withPath, int canTry) {
    // A job already cancelled must not begin a sequence, since that would end another download's
    // wait.
    if (core::Task::currentIsCancelled())
        throw KOServicesError::cancel();
    // Holding the client keeps its wait alive, so the continuation is always resumed.
    auto self = shared_from_this();
    std::weak_ptr<KOServices> weakSelf = self;
    using Outcome = std::variant<std::shared_ptr<gfx::Image>, KOServicesError>;
    auto sequence = beginDownloadSequence();
    // Cancelling the job's task ends this download's wait with `cancel`.
    auto onCancel = core::Task::onCancel([weakSelf, sequence] {
        if (auto client = weakSelf.lock())
            client->endDownloadSequence(sequence);
    });
    auto outcome = core::Task::await<Outcome>([&](core::Continuation<Outcome> continuation) {
        // Passes on the sequence begun above, so the cancel handler and the tries refer to the
        // same number.
        attemptDownload(
            withPath, canTry,
            [continuation, weakSelf, originalImage,
             withPath](core::Expected<std::shared_ptr<gfx::Image>, KOServicesError> image) {
                if (image) {
                    continuation.resume(std::move(*image));
                    return;
                }
                const auto& error = image.error();
                // Only running out of tries is reported; other errors go to the caller alone. The
                // report runs in its own task, so the caller is resumed without waiting for it.
                if (error == KOServicesError::timeout(KOServicesError::Timeout::download)) {
                    if (auto client = weakSelf.lock())
                        client->startReport(originalImage, withPath, std::string(error.description()));
                }
                continuation.resume(error);
            },
            sequence);
    });
    if (auto* error = std::get_if<KOServicesError>(&outcome))
        throw *error;
    return std::get<std::shared_ptr<gfx::Image>>(std::move(outcome));
}

KOServices::DownloadedResults KOServices::download(const std::optional<std::string>& originalImage,
                                                   const std::vector<std::string>& paths,
                                                   double maxWaitTimeInterval,
                                                   std::optional<double> expectedUseTimeInterval) {
    if (core::Task::currentIsCancelled())
        throw KOServicesError::cancel();
    auto self = shared_from_this();
    std::weak_ptr<KOServices> weakSelf = self;
    // A report names one result, so the first path stands for the list. An empty list names none.
    std::optional<std::string> firstPath = paths.empty() ? std::nullopt : std::optional(paths.front());
    using Outcome = std::variant<DownloadedResults, KOServicesError>;
    // Assigned inside the await's lambda but declared out here, because the handler has to live
    // until the outcome is in.
    core::Task::CancellationHandler onCancel;
    auto outcome = core::Task::await<Outcome>([&](core::Continuation<Outcome> continuation) {
        DownloadResultsCompletion complete = [continuation, weakSelf, originalImage, firstPath](
                                                 core::Expected<DownloadedResults, KOServicesError> results) {
            if (results) {
                continuation.resume(std::move(*results));
                return;
            }
            const auto& error = results.error();
            if (error == KOServicesError::timeout(KOServicesError::Timeout::download)) {
                if (auto client = weakSelf.lock())
                    client->startReport(originalImage, firstPath, std::string(error.description()));
            }
            continuation.resume(error);
        };
        // Ends through the completion before a sequence begins, so an earlier wait is left alone
        // and no cancel handler is set.
        if (!isReachable()) {
            complete(failed(KOServicesError::networkError()));
            return;
        }
        auto begun = beginDownloadSequence();
        onCancel = core::Task::onCancel([weakSelf, begun] {
            if (auto client = weakSelf.lock())
                client->endDownloadSequence(begun);
        });
        pollResults(paths, maxWaitTimeInterval, expectedUseTimeInterval, complete, begun);
    });
    if (auto* error = std::get_if<KOServicesError>(&outcome))
        throw *error;
    return std::get<DownloadedResults>(std::move(outcome));
}

// Numbers a new download and empties the single wait slot. The number and both work items change
// under one lock, so takeWait() sees either the old wait with its own number or no wait at all.
std::uint64_t KOServices::beginDownloadSequence() {
    std::optional<core::DispatchWorkItem> downloadWorkItem;
    std::optional<core::DispatchWorkItem> cancelWait;
    std::uint64_t sequence = 0;
    {
        std::lock_guard lock(m_mutex);
        sequence = ++m_downloadSequence;
        downloadWorkItem = std::exchange(m_downloadWorkItem, std::nullopt);
        cancelWait = std::exchange(m_cancelWaitDownloadWorkItem, std::nullopt);
    }
    if (downloadWorkItem)
        downloadWorkItem->cancel();
    // The earlier sequence ends with `cancel` rather than waiting for ever.
    if (cancelWait)
        cancelWait->perform();
    return sequence;
}

// Acts only while the given download is still the current one; without this test a late handler of
// an old job would end a newer download's wait. Raising the number also reaches a try whose file
// is still on its way: scheduleWait() will refuse it another wait.
void KOServices::endDownloadSequence(std::uint64_t sequence) {
    std::optional<core::DispatchWorkItem> downloadWorkItem;
    std::optional<core::DispatchWorkItem> cancelWait;
    {
        std::lock_guard lock(m_mutex);
        if (m_downloadSequence != sequence)
            return;
        ++m_downloadSequence;
        downloadWorkItem = std::exchange(m_downloadWorkItem, std::nullopt);
        cancelWait = std::exchange(m_cancelWaitDownloadWorkItem, std::nullopt);
    }
    if (downloadWorkItem)
        downloadWorkItem->cancel();
    if (cancelWait)
        cancelWait->perform();
}

// The new task is started and stored before the old one is cancelled. The cancel comes after the
// lock is released, because the old task's handlers may call endDownloadSequence(), which takes
// m_mutex.
core::Task KOServices::launchJob(std::function<void()> job) {
    auto task = core::Task::run(std::move(job));
    std::optional<core::Task> previous;
    {
        std::lock_guard lock(m_mutex);
        previous = std::exchange(m_task, task);
    }
    if (previous)
        previous->cancel();
    return task;
}

bool KOServices::isWaitingToDownload() const {
    std::lock_guard lock(m_mutex);
    // The two wait items are set and cleared together, so looking at one of them is enough.
    return m_cancelWaitDownloadWorkItem.has_value();
}

// Claims the wait for its retry. Whoever empties the slots under the lock decides how the wait
// ends: this call lets the next try go on, while the cancelling side performs cancelWait. One wait
// therefore cannot do both.
bool KOServices::takeWait(std::uint64_t sequence) {
    std::lock_guard lock(m_mutex);
    if (m_downloadSequence != sequence || !m_downloadWorkItem)
        return false;
    m_downloadWorkItem.reset();
    m_cancelWaitDownloadWorkItem.reset();
    return true;
}

// Returns false when a cancel or a newer download came first. The caller then has to call the
// completion itself, as neither item was stored or scheduled.
bool KOServices::scheduleWait(std::uint64_t sequence, double delay, core::DispatchWorkItem retry,
                              core::DispatchWorkItem cancelWait) {
    std::lock_guard lock(m_mutex);
    if (m_downloadSequence != sequence)
        return false;
    m_downloadWorkItem = retry;
    m_cancelWaitDownloadWorkItem = std::move(cancelWait);
    // Scheduled before the wait shows (isWaitingToDownload()), so the retry's deadline is counted from
    // the clock as it was when the wait began, even when the clock moves on at once.
    core::DispatchQueue::global().asyncAfter(delay, retry);
    return true;
}

// Posts the parameters as a form and returns the reply's data object. The HTTP status is not
// looked at: without a transport error, the status field inside the body decides through
// judgeReply().
KOServices::Dictionary KOServices::requestKOService(const std::string& url, const Dictionary& parameters,
                                                    bool reportError) {
    // Read before the request is built, so a cancel() from here until the request is kept shows up
    // as a changed count in keepRequest().
    auto cancelsBefore = cancelCount();
    if (!isReachable())
        throw KOServicesError::networkError();

    // The header and the token must come from the same uid, so it is made once and used for both.
    auto uid = core::UUID().uuidString();
    auto request = net::HttpRequest::post(url);
    request.headers.set("uid", uid);
    // A token that cannot be made does not stop the request; it is logged, and the server's reply
    // decides the outcome.
    if (auto token = makeRequestToken(uid, m_configuration.secrets))
        request.headers.set("token", *token);
    else
        core::Logger::error("the request goes without a token: " + token.error().message);
    request.headers.set("platform", "ios");
    request.setFormBody(formFields(parameters));
    request.timeoutSeconds = m_configuration.requestTimeoutSeconds;
    request.maxResponseBytes = kMaxReplyBytes;
    core::Logger::debug("request " + loggedAddress(url) + " with " + describeParameters(parameters));

    std::optional<std::string> imageName;
    if (auto found = parameters.find("image_name"); found != parameters.end() && found->is_string())
        imageName = found->get<std::string>();

    // The outcome crosses threads as a value and is thrown here, on the job's thread.
    using Outcome = std::variant<Dictionary, KOServicesError>;
    core::Task::CancellationHandler onCancel;
    auto outcome = core::Task::await<Outcome>([&](core::Continuation<Outcome> continuation) {
        std::weak_ptr<KOServices> weakSelf = weak_from_this();
        auto handler = [continuation, weakSelf, reportError, imageName](net::HttpResponse response) {
            if (response.error) {
                // Cancel and timeout keep their own errors and are neither logged nor reported
                // here. Other transport errors become serviceError and are reported if the caller
                // asked for it.
                switch (response.error->code) {
                case net::HttpError::Code::Cancelled:
                    continuation.resume(KOServicesError::cancel());
                    return;
                case net::HttpError::Code::TimedOut:
                    continuation.resume(KOServicesError::timeout(KOServicesError::Timeout::service));
                    return;
                default:
                    if (reportError) {
                        if (auto self = weakSelf.lock())
                            self->startReport(imageName, std::nullopt, describe(*response.error));
                    }
                    core::Logger::error("数据异常");
                    continuation.resume(KOServicesError::serviceError());
                    return;
                }
            }
            // judgeReply() throws, but the job waits elsewhere and would not see an exception
            // raised in this callback, so the error is passed on as a value.
            try {
                continuation.resume(judgeReply(response.body));
            } catch (const KOServicesError& error) {
                continuation.resume(error);
            }
        };
        auto task = httpClient().send(std::move(request), std::move(handler), m_owner);
        // Makes the request reachable for cancel(), or cancels it at once when cancel() has run
        // since the count was read.
        keepRequest(m_requestTask, task, cancelsBefore);
        // Cancelling the job's task ends its request.
        onCancel = core::Task::onCancel([task] { task.cancel(); });
    });
    if (auto* error = std::get_if<KOServicesError>(&outcome))
        throw *error;
    return std::get<Dictionary>(std::move(outcome));
}

std::string KOServices::translatePrompt(const std::string& prompt) {
    auto cancelsBefore = cancelCount();
    if (!isReachable())
        throw KOServicesError::networkError();

    std::string base = m_configuration.translationURL;
    // kTranslationPath brings its own slash, so one at the end of the address is dropped to avoid
    // two in a row.
    if (!base.empty() && base.back() == '/')
        base.pop_back();
    auto request = net::HttpRequest::post(base + kTranslationPath);
    request.setFormBody({{"client", "gtx"}, {"dt", "t"}, {"sl", "auto"}, {"tl", "en"}, {"q", prompt}});
    request.timeoutSeconds = m_configuration.requestTimeoutSeconds;
    request.maxResponseBytes = kMaxReplyBytes;

    using Outcome = std::variant<std::string, KOServicesError>;
    core::Task::CancellationHandler onCancel;
    auto outcome = core::Task::await<Outcome>([&](core::Continuation<Outcome> continuation) {
        auto handler = [continuation](net::HttpResponse response) {
            if (response.isSuccess()) {
                if (auto text = translatedText(response.body)) {
                    continuation.resume(std::move(*text));
                    return;
                }
            }
            // Reached also by a successful reply that holds no text, which then ends as a
            // translation error like a failed request. Only a cancel is told apart.
            if (response.isCancelled()) {
                continuation.resume(KOServicesError::cancel());
                return;
            }
            core::Logger::error("数据异常");
            continuation.resume(KOServicesError::translate());
        };
        auto task = httpClient().send(std::move(request), std::move(handler), m_owner);
        keepRequest(m_translateRequest, task, cancelsBefore);
        onCancel = core::Task::onCancel([task] { task.cancel(); });
    });
    if (auto* error = std::get_if<KOServicesError>(&outcome))
        throw *error;
    return std::get<std::string>(std::move(outcome));
}

// Sends one report and waits for the reply, throwing on failure as other requests do. Names that
// are absent are left out of the form. startReport() is the way to send one without waiting.
void KOServices::report(const std::string& functionName, const std::optional<std::string>& imageName,
                        const std::optional<std::string>& resultName,
                        const std::optional<std::string>& error) {
    Dictionary parameters = Dictionary::object();
    parameters["function_name"] = functionName;
    if (imageName)
        parameters["image_name"] = *imageName;
    if (resultName)
        parameters["result_name"] = *resultName;
    auto date = core::DateFormatter("yyyy-MM-ddTHH:mm:ss").string(core::Date::now());
    if (error) {
        // The error text is followed in brackets by the app version, the time and the locale.
        // Without an error the field is left out.
        parameters["other_content"] = *error + " (iOS/" + m_configuration.appVersion + " " + date + " " +
                                      core::currentLocaleIdentifier() + ")";
    }
    core::Logger::debug("report " + describeParameters(parameters));
    // Passing false keeps a failed report from starting another one, which could repeat for as
    // long as the server cannot be reached.
    requestKOService(m_configuration.host + kReportPath, parameters, false);
}

// A configured reachability goes before the shared one. With neither, the network counts as
// unreachable.
bool KOServices::isReachable() const {
    auto reachability =
        m_configuration.reachability ? m_configuration.reachability : net::Reachability::shared();
    return reachability && reachability->isReachable();
}

// Sending and the owner-wide cancel both have to pass through here, so that cancel() looks in the
// same client the requests were given to.
net::HttpClient& KOServices::httpClient() const {
    return m_configuration.httpClient ? *m_configuration.httpClient : net::HttpClient::shared();
}

void KOServices::startReport(std::optional<std::string> imageName, std::optional<std::string> resultName,
                             std::string error) {
    // Holds the client until the report is done, so the caller may release it meanwhile. The task
    // is not stored in m_task, so it does not replace the running job.
    core::Task::run([self = shared_from_this(), imageName = std::move(imageName),
                     resultName = std::move(resultName), error = std::move(error)] {
        try {
            self->report(self->functionName(), imageName, resultName, error);
        } catch (const KOServicesError&) {
            // Best effort: a failed report is not reported again.
        }
    });
}

// The count is compared and the slot filled under one lock, so cancel() either finds the request
// in the slot or has already changed the count. slot has to be one of the members that m_mutex
// guards.
void KOServices::keepRequest(net::HttpTask& slot, const net::HttpTask& request, std::uint64_t cancelCount) {
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelCount == cancelCount) {
            slot = request;
            return;
        }
    }
    // cancel() ran while this request was being made: it ends like the ones cancel() found.
    request.cancel();
}

std::uint64_t KOServices::cancelCount() const {
    std::lock_guard lock(m_mutex);
    return m_cancelCount;
}

std::string KOServices::loggedAddress(const std::string& url) const {
    // The server's address is a deployment setting: the log shows the path only.
    const auto& host = m_configuration.host;
    // The empty test matters: a string starts with the empty string too, so substr(0) would log
    // the address in full.
    if (!host.empty() && url.starts_with(host))
        return url.substr(host.size());
    auto parsed = core::URL::parse(url);
    // An address that does not parse is shown as a fixed placeholder, so its text stays out of the
    // log.
    return parsed ? parsed->encodedPath() : std::string("<address>");
}

} // namespace aiservices
