/*
 * Runs translatePrompt against the fake server and checks both directions: how an answer becomes
 * text or a translation error, and what the request carries. Tests that need a particular answer
 * script it on the translation path before the call; the request test takes the server's own reply
 * and then inspects what arrived.
 */
#include "support/KOServicesTest.h"

namespace aiservices {

namespace {

using Reply = testsupport::FakeAIServer::Reply;

class TranslatePromptTest : public KOServicesTest {
protected:
    const std::string path{testsupport::FakeAIServer::kTranslationPath};
};

TEST_F(TranslatePromptTest, JoinsEverySegmentOfTheFirstList) {
    struct Case {
        const char* name;
        Reply reply;
        std::optional<std::string> text;
    };
    // Only the first element of each segment counts, and only when it is a string. In
    // [["a"],[],[3],"b",["c",1]] the empty list, the number and the bare string add nothing, which
    // leaves "ac". The "late" case puts its text in the second list, where it must not be picked
    // up.
    const std::vector<Case> cases{
        {"one segment", {200, R"([ [ ["hi", "x"] ] ])"}, "hi"},
        {"two sentences",
         {200,
          R"([[["Hello. ","Hallo. ",null,null,10],["How are you?","Wie geht's?",null,null,10]],null,"de"])"},
         "Hello. How are you?"},
        {"segments without text are skipped", {200, R"([[["a"],[],[3],"b",["c",1]]])"}, "ac"},
        {"an empty array", {200, "[]"}, std::nullopt},
        {"an empty first list", {200, "[ [ ] ]"}, std::nullopt},
        {"no text in the first list", {200, "[[[null]], [[\"late\"]]]"}, std::nullopt},
        {"an object", {200, "{}"}, std::nullopt},
        {"not JSON", {200, "<html>"}, std::nullopt},
        {"HTTP 500 with a good answer", {500, R"([[["hi","x"]]])"}, std::nullopt},
        {"a 2 MiB answer", {200, R"([[[")" + std::string(2 << 20, 'x') + R"("]]])"}, std::nullopt},
    };
    auto client = makeClient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.script(path, c.reply);
        // Marks where the log stands now, so errors logged by earlier cases are not counted for
        // this one.
        auto logStart = logSize();
        auto outcome = run<std::string>([&] { return client->translatePrompt("Wie geht's?"); });
        EXPECT_EQ(outcome.value, c.text);
        auto errors = logLines("ERROR", logStart);
        if (c.text) {
            EXPECT_FALSE(outcome.error);
            EXPECT_TRUE(errors.empty());
        } else {
            EXPECT_EQ(outcome.error, KOServicesError::translate());
            // A failure logs exactly one error line, whatever its cause; ASSERT because front()
            // below needs an element.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_TRUE(errors.front().ends_with(": 数据异常")) << errors.front();
        }
    }
}

TEST_F(TranslatePromptTest, SendsExactlyTheFiveFieldsAndNoSignature) {
    // Holds the characters that mean something in a form body: a raw & would start a new field, +
    // would be read as a space and % would open an escape. The prompt comes back whole only if
    // each is encoded.
    const std::string prompt = "ein Fuchs & ein Hase = Freunde + 100% 雪";
    forbid(prompt);
    forbid("ein Fuchs");
    auto client = makeClient();
    auto outcome = run<std::string>([&] { return client->translatePrompt(prompt); });
    EXPECT_EQ(outcome.value, "translated");
    auto requests = server.requests(path);
    ASSERT_EQ(requests.size(), 1u);
    const auto& seen = requests.front();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_TRUE(seen.contentType.starts_with("application/x-www-form-urlencoded")) << seen.contentType;
    // Compares the whole map, so an additional field fails the test just as a missing one does.
    EXPECT_EQ(seen.form, (std::map<std::string, std::string>{
                             {"client", "gtx"}, {"dt", "t"}, {"sl", "auto"}, {"tl", "en"}, {"q", prompt}}));
    EXPECT_FALSE(seen.uid);
    EXPECT_FALSE(seen.token);
    EXPECT_FALSE(seen.platform);
}

TEST_F(TranslatePromptTest, ATimeOutIsATranslationFailure) {
    auto configuration = this->configuration();
    configuration.requestTimeoutSeconds = 0.3;
    auto client = makeClient(configuration);
    // The body is a valid answer that is held back, so the error can come only from the 0.3 second
    // limit and not from parsing.
    Reply held;
    held.body = R"([[["late","x"]]])";
    held.hold = true;
    server.script(path, held);
    auto outcome = run<std::string>([&] { return client->translatePrompt("hallo"); });
    EXPECT_EQ(outcome.error, KOServicesError::translate());
}

} // namespace

} // namespace aiservices
