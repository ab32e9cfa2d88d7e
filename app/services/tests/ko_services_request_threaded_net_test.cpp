/*
 * Runs a KOServices client against a fake AI server and checks how a request goes out and how its
 * outcome is judged: as data or a KOServicesError, as log lines, and for some failures as a report
 * posted to ko/except/tel/. A test scripts the server's reply for a function path, makes the call
 * through a helper that collects value and error, then reads back the requests the server saw and
 * the lines logged. Server and log last for the whole test, so the loops that check log lines note
 * the log's size before each call and look at what came after it.
 */
#include "support/KOServicesTest.h"

#include <core/LocaleIdentifier.h>

#include <algorithm>
#include <regex>
#include <set>

namespace aiservices {

namespace {

using Reply = testsupport::FakeAIServer::Reply;
using Json = core::json::Json;

class KOServicesRequestTest : public KOServicesTest {};

// The rows show the order of judgement. A body that is not a JSON object, or is too long, is a
// service error whatever else it holds. Then the status must be the string "200", so a number 200
// fails. Last, data must be an object, and its absence is invalid JSON rather than a service
// error. The HTTP code does not decide: a 500 with a good body still returns its data.
TEST_F(KOServicesRequestTest, RepliesAreJudgedByTheirJsonStatus) {
    // 23 bytes before the padding, 3000 of padding and 2 after it make 3025 bytes, which is past
    // the 2048 the log may show yet still short enough to be parsed and judged by its status.
    const std::string longReply = R"({"status":"500","pad":")" + std::string(3000, 'p') + "\"}";
    struct Case {
        const char* name;
        Reply reply;
        // The data returned, or the error thrown.
        std::optional<Json> data;
        // Each row fills either data or error. Both are compared for every row, so the one left
        // empty must be empty in the outcome too.
        std::optional<KOServicesError> error;
        // The one error line expected (empty: none).
        std::string errorLine;
        // True in the rows whose body parses to a JSON object, even when its status or data is
        // then refused. The array, the empty body, the HTML and the 2 MiB body leave no INFO line.
        bool bodyLogged;
    };
    const std::vector<Case> cases{
        {"an object data",
         {200, R"({"status":"200","data":{"image_url":"r/1.png","count":2}})"},
         Json{{"image_url", "r/1.png"}, {"count", 2}},
         std::nullopt,
         "",
         true},
        {"data a string",
         {200, R"({"status":"200","data":"r/1.png"})"},
         std::nullopt,
         KOServicesError::invalidJSON(),
         "数据解析异常",
         true},
        {"data missing",
         {200, R"({"status":"200"})"},
         std::nullopt,
         KOServicesError::invalidJSON(),
         "数据解析异常",
         true},
        {"status 107", {200, R"({"status":"107"})"}, std::nullopt, KOServicesError::invalidToken(), "", true},
        {"status 500",
         {200, R"({"status":"500","msg":"busy"})"},
         std::nullopt,
         KOServicesError::serviceError(),
         "",
         true},
        {"status the number 200",
         {200, R"({"status":200,"data":{}})"},
         std::nullopt,
         KOServicesError::serviceError(),
         "响应状态异常 200",
         true},
        {"status missing",
         {200, R"({"data":{}})"},
         std::nullopt,
         KOServicesError::serviceError(),
         "响应状态异常",
         true},
        {"an array", {200, "[]"}, std::nullopt, KOServicesError::serviceError(), "数据异常", false},
        {"an empty body", {200, ""}, std::nullopt, KOServicesError::serviceError(), "数据异常", false},
        {"not JSON",
         {200, "<html>busy</html>"},
         std::nullopt,
         KOServicesError::serviceError(),
         "数据异常",
         false},
        {"HTTP 500 with a good body",
         {500, R"({"status":"200","data":{}})"},
         Json::object(),
         std::nullopt,
         "",
         true},
        {"a 2 MiB body",
         {200, R"({"status":"200","data":{"x":")" + std::string(2 << 20, 'x') + "\"}}"},
         std::nullopt,
         KOServicesError::serviceError(),
         "数据异常",
         false},
        {"a long reply", {200, longReply}, std::nullopt, KOServicesError::serviceError(), "", true},
    };
    // One client serves every row, so a refused token or a broken body must leave it able to take
    // the next reply.
    auto client = makeClient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.script(kFunctionName, c.reply);
        // Marks where this row's lines begin. Without it the counts of exactly one line below
        // would include lines from earlier rows.
        auto logStart = logSize();
        auto outcome = request(*client, kFunctionName, {{"image_name", "corvane_test/upload/a.png"}}, false);
        EXPECT_EQ(outcome.value, c.data);
        EXPECT_EQ(outcome.error, c.error);
        // What follows << is evaluated only when the check fails, so neither this dereference nor
        // the front() calls on empty vectors below run in a passing test.
        EXPECT_FALSE(outcome.other) << *outcome.other;

        auto errors = logLines("ERROR", logStart);
        if (c.errorLine.empty()) {
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            ASSERT_EQ(errors.size(), 1u);
            // Matching the end of the line tells the two status errors apart: a missing status
            // must end right after the message, while the number 200 must be shown behind it.
            EXPECT_TRUE(errors.front().ends_with(": " + c.errorLine)) << errors.front();
        }
        auto infos = logLines("INFO", logStart);
        if (c.bodyLogged) {
            ASSERT_EQ(infos.size(), 1u);
            // The body, cut at 2 KiB.
            auto shown = c.reply.body.substr(0, std::min<std::size_t>(c.reply.body.size(), 2048));
            EXPECT_NE(infos.front().find(": " + shown), std::string::npos) << infos.front();
            // The 400 bytes leave room for what the log puts before the body. The 3025-byte reply
            // would break this bound of 2448 if it were logged uncut, which the search for its
            // first 2048 bytes alone would not notice.
            EXPECT_LT(infos.front().size(), 2048u + 400u);
        } else {
            EXPECT_TRUE(infos.empty()) << infos.front();
        }
    }
    // The calls above passed false for error reports, so even the rows that failed must have sent
    // none.
    EXPECT_TRUE(server.requests("ko/except/tel/").empty());
}

TEST_F(KOServicesRequestTest, RequestsAreSignedFormPostsThatArriveIntact) {
    auto client = makeClient();
    // The prompt holds the characters that have a meaning in a form body (&, =, + and %) as well
    // as spaces and non-ASCII letters. If one of them went out unescaped, the server would split
    // the field or read another text.
    const Json parameters{{"image_name", "corvane_test/upload/2024-05-01/E621.png"},
                          {"prompt", "a fox & a hare = friends + 100% 雪 ü"},
                          {"ratio", 3},
                          {"scale", 0.5},
                          {"empty", ""}};
    forbid("a fox & a hare");
    ASSERT_TRUE(request(*client, kFunctionName, parameters).value);
    ASSERT_TRUE(request(*client, "ko/inpaint/predict/", {{"task_id", "t 1"}}).value);

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // A set, so that a uid used for both requests would leave one entry and fail the count of two
    // after the loop.
    std::set<std::string> uids;
    for (const auto& seen : requests) {
        SCOPED_TRACE(seen.path);
        EXPECT_EQ(seen.method, "POST");
        EXPECT_TRUE(seen.contentType.starts_with("application/x-www-form-urlencoded")) << seen.contentType;
        ASSERT_TRUE(seen.uid);
        EXPECT_TRUE(testsupport::FakeAIServer::isUpperCaseUUID(*seen.uid)) << *seen.uid;
        uids.insert(*seen.uid);
        EXPECT_EQ(seen.platform, "ios");
        ASSERT_TRUE(seen.token);
        // 96 lower-case hex digits, which spell 48 bytes. An upper-case digit would fail the next
        // check.
        EXPECT_EQ(seen.token->size(), 96u);
        EXPECT_EQ(seen.token->find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_TRUE(seen.signatureValid);
    }
    EXPECT_EQ(uids.size(), 2u);
    // Form values are text, so the number 3 arrives as "3" and 0.5 as "0.5". The empty string is
    // still sent as a field instead of being dropped, and comparing the whole map also rules out
    // extra fields.
    EXPECT_EQ(requests[0].form,
              (std::map<std::string, std::string>{{"image_name", "corvane_test/upload/2024-05-01/E621.png"},
                                                  {"prompt", "a fox & a hare = friends + 100% 雪 ü"},
                                                  {"ratio", "3"},
                                                  {"scale", "0.5"},
                                                  {"empty", ""}}));
    EXPECT_EQ(requests[1].path, "ko/inpaint/predict/");
    EXPECT_EQ(requests[1].field("task_id"), "t 1");

    // The request line shows the path and the prompt's length, never the prompt, address or uid.
    auto debug = logLines("DEBUG");
    ASSERT_FALSE(debug.empty());
    EXPECT_NE(debug.front().find("request ko/eraser/predict/ with {"), std::string::npos) << debug.front();
    // The length counts characters, not bytes: the prompt has 35 characters but 38 bytes in UTF-8,
    // where 雪 takes three and ü two.
    EXPECT_NE(debug.front().find("prompt: <35 characters>"), std::string::npos) << debug.front();
    forbid(server.baseURL());
}

// A bad key does not stop the request. It goes out with uid and platform but no token, and the
// caller gets the same error that a status of 107 gives in the first test.
TEST_F(KOServicesRequestTest, AKeyThatCannotEncryptSendsNoTokenAndTheServerRefuses) {
    auto configuration = this->configuration();
    // 15 bytes, one short of the 16 the signing needs.
    configuration.secrets.key = "TestTokenKey001";
    auto client = makeClient(configuration);
    auto outcome = request(*client, kFunctionName, {{"a", "b"}});
    EXPECT_EQ(outcome.error, KOServicesError::invalidToken());
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].token);
    EXPECT_TRUE(requests[0].uid);
    EXPECT_EQ(requests[0].platform, "ios");
    // The log says why the request went unsigned (the teardown checks it shows no secret).
    auto errors = logLines("ERROR");
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
        return line.find("without a token: the request-signing key is not 16 bytes") != std::string::npos;
    })) << logText();
    forbid(configuration.secrets.key);
}

TEST_F(KOServicesRequestTest, UnreachableSendsNothing) {
    source->setReachable(false);
    // The change may reach `reachability` only once the main loop runs, so the test waits for it
    // before making a client. The second reading looks at the state once more after the wait.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !reachability->isReachable(); }, 5) ||
                !reachability->isReachable());
    auto client = makeClient();
    // Counted at the HTTP client and not at the fake server, so a request started towards some
    // other address would show as well. The prompt translation is held to the same count.
    auto started = net::HttpClient::requestsEverStarted();
    auto outcome = request(*client, kFunctionName, {{"image_name", "x.png"}});
    EXPECT_EQ(outcome.error, KOServicesError::networkError());
    auto translated = run<std::string>([&] { return client->translatePrompt("hello"); });
    EXPECT_EQ(translated.error, KOServicesError::networkError());
    EXPECT_EQ(net::HttpClient::requestsEverStarted(), started);
    EXPECT_TRUE(server.requests().empty());
}

// Reports are asked for here, yet a time-out must leave neither an error line nor a report, unlike
// the dropped connection in the next test.
TEST_F(KOServicesRequestTest, ATimedOutRequestIsAServiceTimeoutWithoutReport) {
    auto configuration = this->configuration();
    configuration.requestTimeoutSeconds = 0.3;
    auto client = makeClient(configuration);
    // The last field makes the server hold the reply until release() below, so the limit of 0.3
    // seconds runs out first. The body is a good one, which leaves the time-out as the sole reason
    // to fail.
    server.script(kFunctionName, Reply{200, R"({"status":"200","data":{}})", "application/json", true});
    auto outcome = request(*client, kFunctionName, {{"image_name", "x.png"}}, true);
    EXPECT_EQ(outcome.error, KOServicesError::timeout(KOServicesError::Timeout::service));
    EXPECT_TRUE(logLines("ERROR").empty()) << logLines("ERROR").front();
    server.release();
    release(client);
    EXPECT_TRUE(server.requests("ko/except/tel/").empty());
}

TEST_F(KOServicesRequestTest, ADroppedConnectionIsReportedWhenAsked) {
    const std::string datePattern = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)";
    struct Case {
        const char* name;
        bool reportError;
        Json parameters;
        // The report's image_name; empty: the report has none.
        std::string imageName;
    };
    // In the second row the image name is the number 7. The report must still be sent, just
    // without its image_name field.
    const std::vector<Case> cases{
        {"reports on",
         true,
         {{"image_name", "corvane_test/upload/s.png"}, {"prompt", "p"}},
         "corvane_test/upload/s.png"},
        {"an image name that is not a string", true, {{"image_name", 7}}, ""},
        {"reports off", false, {{"image_name", "corvane_test/upload/s.png"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = makeClient();
        Reply dropped;
        dropped.dropConnection = true;
        // A complete, successful body, so the error can come only from the lost connection and not
        // from what the reply says.
        dropped.body = R"({"status":"200","data":{"image_url":"r.png"}})";
        server.script(kFunctionName, dropped);
        // Earlier rows have left their reports on the same server, so this row is judged by the
        // difference.
        auto reportsBefore = server.requests("ko/except/tel/").size();
        auto logStart = logSize();
        auto outcome = request(*client, kFunctionName, c.parameters, c.reportError);
        EXPECT_EQ(outcome.error, KOServicesError::serviceError());
        auto errors = logLines("ERROR", logStart);
        // Just the first line is checked, and more are allowed after it.
        ASSERT_FALSE(errors.empty());
        EXPECT_TRUE(errors.front().ends_with(": 数据异常")) << errors.front();
        release(client);

        auto reports = server.requests("ko/except/tel/");
        if (!c.reportError) {
            EXPECT_EQ(reports.size(), reportsBefore);
            continue;
        }
        ASSERT_EQ(reports.size(), reportsBefore + 1);
        const auto& report = reports.back();
        EXPECT_TRUE(report.signatureValid);
        ASSERT_TRUE(report.form);
        EXPECT_EQ(report.field("function_name"), kFunctionName);
        EXPECT_EQ(report.field("image_name"),
                  c.imageName.empty() ? std::nullopt : std::optional(c.imageName));
        EXPECT_FALSE(report.field("result_name"));
        auto content = report.field("other_content").value_or("");
        // The text of the failure, then in brackets iOS/9.8.7, the date and time, and the locale.
        // The locale is put into the pattern literally, so its special characters are escaped
        // first: $& stands for the matched character, and a dot becomes \. in the result.
        std::regex expected(R"(.+ \(iOS/9\.8\.7 )" + datePattern + " " +
                            std::regex_replace(core::currentLocaleIdentifier(),
                                               std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                            R"(\))");
        EXPECT_TRUE(std::regex_match(content, expected)) << content;
        // function_name and other_content make two fields, image_name a third. The count rules out
        // a field not checked above.
        EXPECT_EQ(report.form->size(), c.imageName.empty() ? 2u : 3u);
    }
}

// Calls report() directly, without a failed request before it. Names that are not given must be
// left out of the form instead of being sent empty, and without an error text there is no
// other_content.
TEST_F(KOServicesRequestTest, ReportsCarryWhatTheyAreGiven) {
    auto client = makeClient();
    const std::regex contentPattern(R"(download timeout \(iOS/9\.8\.7 \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d .+\))");
    struct Case {
        const char* name;
        std::optional<std::string> imageName, resultName, error;
        std::map<std::string, std::string> fieldsWithoutContent;
    };
    const std::vector<Case> cases{
        {"no names",
         std::nullopt,
         std::nullopt,
         "download timeout",
         {{"function_name", "ko/enhance/predict/"}}},
        {"every field",
         "up/s.png",
         "res/r.png",
         "download timeout",
         {{"function_name", "ko/enhance/predict/"},
          {"image_name", "up/s.png"},
          {"result_name", "res/r.png"}}},
        {"no error text",
         "up/s.png",
         std::nullopt,
         std::nullopt,
         {{"function_name", "ko/enhance/predict/"}, {"image_name", "up/s.png"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = run<bool>([&] {
            client->report("ko/enhance/predict/", c.imageName, c.resultName, c.error);
            // A value for run to hand back, as nothing is taken from report() itself.
            return true;
        });
        EXPECT_TRUE(outcome.value);
        auto reports = server.requests("ko/except/tel/");
        ASSERT_FALSE(reports.empty());
        auto form = reports.back().form.value_or(std::map<std::string, std::string>{});
        // Taking other_content out of this copy of the form lets the remaining fields be compared
        // exactly, while the content, which holds the current time, is matched by pattern. The
        // node is empty if the field was not there.
        auto content = form.extract("other_content");
        EXPECT_EQ(form, c.fieldsWithoutContent);
        if (c.error) {
            ASSERT_FALSE(content.empty());
            EXPECT_TRUE(std::regex_match(content.mapped(), contentPattern)) << content.mapped();
            // The pattern accepts any text as the locale, so the real one is compared here as
            // plain text, which needs no escaping.
            EXPECT_TRUE(content.mapped().ends_with(" " + core::currentLocaleIdentifier() + ")"))
                << content.mapped();
        } else {
            EXPECT_TRUE(content.empty());
        }
    }
}

} // namespace

} // namespace aiservices
