#include <aiservices/KOServices.h>

#include <foundation/AppConfig.h>
#include <foundation/AppSettings.h>

#include <net/HttpClient.h>
#include <net/Reachability.h>

#include <core/Date.h>
#include <core/DateFormatter.h>
#include <core/LocaleIdentifier.h>
#include <core/Logger.h>
#include <core/URL.h>
#include <core/UUID.h>

#include <utility>
#include <variant>

namespace aiservices {

namespace {

// Replies of the AI server and the translation endpoint are small JSON documents.
constexpr std::uint64_t kMaxReplyBytes = 1u << 20;
// Reply bodies are logged up to this many bytes.
constexpr std::size_t kLoggedBodyBytes = 2048;
constexpr const char* kReportPath = "ko/except/tel/";
constexpr const char* kTranslationPath = "/translate_a/single";

std::string formValue(const core::json::Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

net::HttpRequest::FormFields formFields(const KOServices::Dictionary& parameters) {
    net::HttpRequest::FormFields fields;
    if (!parameters.is_object())
        return fields;
    for (const auto& [key, value] : parameters.items())
        fields.emplace_back(key, formValue(value));
    return fields;
}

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
    core::Logger::info(bodyForLog(body));
    auto status = reply->find("status");
    if (status != reply->end() && status->is_string()) {
        const auto& text = status->get_ref<const std::string&>();
        if (text == "200") {
            auto data = reply->find("data");
            if (data != reply->end() && data->is_object())
                return *data;
            core::Logger::error("数据解析异常");
            throw KOServicesError::invalidJSON();
        }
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

} // namespace

KOServices::Configuration KOServices::Configuration::standard() {
    const auto& settings = foundation::AppSettings::current();
    Configuration configuration;
    configuration.host = settings.aiServerURL;
    configuration.translationURL = settings.translationURL;
    configuration.secrets = RequestTokenSecrets::current();
    configuration.appVersion = foundation::AppConfig::shared().appVersion();
    return configuration;
}

KOServices::KOServices(std::string uploadDir, std::string functionName, double uploadTimeoutInterval,
                       Configuration configuration)
    : m_id(core::UUID().uuidString()), m_uploadDir(std::move(uploadDir)),
      m_functionName(std::move(functionName)), m_uploadTimeoutInterval(uploadTimeoutInterval),
      m_configuration(std::move(configuration)) {}

KOServices::~KOServices() = default;

std::optional<core::Task> KOServices::task() const {
    std::lock_guard lock(m_mutex);
    return m_task;
}

void KOServices::setTask(std::optional<core::Task> task) {
    std::lock_guard lock(m_mutex);
    m_task = std::move(task);
}

void KOServices::cancel() {
    net::HttpTask request;
    net::HttpTask translation;
    std::optional<core::Task> task;
    {
        std::lock_guard lock(m_mutex);
        ++m_cancelCount;
        request = std::exchange(m_requestTask, {});
        translation = std::exchange(m_translateRequest, {});
        task = m_task;
    }
    request.cancel();
    // Reports and any request whose task was replaced by a later one.
    httpClient().cancel(m_owner);
    translation.cancel();
    if (task)
        task->cancel();
}

KOServices::Dictionary KOServices::requestKOService(const std::string& url, const Dictionary& parameters,
                                                    bool reportError) {
    auto cancelsBefore = cancelCount();
    if (!isReachable())
        throw KOServicesError::networkError();

    auto uid = core::UUID().uuidString();
    auto request = net::HttpRequest::post(url);
    request.headers.set("uid", uid);
    if (auto token = makeRequestToken(uid, m_configuration.secrets))
        request.headers.set("token", *token);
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
    auto outcome = core::Task::await<Outcome>([&](core::Continuation<Outcome> continuation) {
        std::weak_ptr<KOServices> weakSelf = weak_from_this();
        auto handler = [continuation, weakSelf, reportError, imageName](net::HttpResponse response) {
            if (response.error) {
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
                            self->startReport(imageName, describe(*response.error));
                    }
                    core::Logger::error("数据异常");
                    continuation.resume(KOServicesError::serviceError());
                    return;
                }
            }
            try {
                continuation.resume(judgeReply(response.body));
            } catch (const KOServicesError& error) {
                continuation.resume(error);
            }
        };
        auto task = httpClient().send(std::move(request), std::move(handler), m_owner);
        keepRequest(m_requestTask, task, cancelsBefore);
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
    if (!base.empty() && base.back() == '/')
        base.pop_back();
    auto request = net::HttpRequest::post(base + kTranslationPath);
    request.setFormBody({{"client", "gtx"}, {"dt", "t"}, {"sl", "auto"}, {"tl", "en"}, {"q", prompt}});
    request.timeoutSeconds = m_configuration.requestTimeoutSeconds;
    request.maxResponseBytes = kMaxReplyBytes;

    using Outcome = std::variant<std::string, KOServicesError>;
    auto outcome = core::Task::await<Outcome>([&](core::Continuation<Outcome> continuation) {
        auto handler = [continuation](net::HttpResponse response) {
            if (response.isSuccess()) {
                if (auto text = translatedText(response.body)) {
                    continuation.resume(std::move(*text));
                    return;
                }
            }
            if (response.isCancelled()) {
                continuation.resume(KOServicesError::cancel());
                return;
            }
            core::Logger::error("数据异常");
            continuation.resume(KOServicesError::translate());
        };
        auto task = httpClient().send(std::move(request), std::move(handler), m_owner);
        keepRequest(m_translateRequest, task, cancelsBefore);
    });
    if (auto* error = std::get_if<KOServicesError>(&outcome))
        throw *error;
    return std::get<std::string>(std::move(outcome));
}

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
        parameters["other_content"] = *error + " (iOS/" + m_configuration.appVersion + " " + date + " " +
                                      core::currentLocaleIdentifier() + ")";
    }
    core::Logger::debug("report " + describeParameters(parameters));
    requestKOService(m_configuration.host + kReportPath, parameters, false);
}

bool KOServices::isReachable() const {
    auto reachability =
        m_configuration.reachability ? m_configuration.reachability : net::Reachability::shared();
    return reachability && reachability->isReachable();
}

net::HttpClient& KOServices::httpClient() const {
    return m_configuration.httpClient ? *m_configuration.httpClient : net::HttpClient::shared();
}

void KOServices::startReport(std::optional<std::string> imageName, std::string error) {
    core::Task::run([self = shared_from_this(), imageName = std::move(imageName), error = std::move(error)] {
        try {
            self->report(self->functionName(), imageName, std::nullopt, error);
        } catch (const KOServicesError&) {
            // Best effort: a failed report is not reported again.
        }
    });
}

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
    if (!host.empty() && url.starts_with(host))
        return url.substr(host.size());
    auto parsed = core::URL::parse(url);
    return parsed ? parsed->encodedPath() : std::string("<address>");
}

} // namespace aiservices
