/*
 * Checks the feedback mail from its text to the file handed to a desktop mail program. The body is
 * first compared as plain text for fixed facts, with no screen involved. The tests on screen then
 * send through the fixture's mail object, which keeps the messages for inspection, or refuses so
 * that an alert appears. The last test swaps in the desktop composer over a recording launcher and
 * has Python parse the message file it leaves. The shared composer and launcher are global, so
 * they must be set before the mail is sent.
 */
#include "support/SettingsFixture.h"

#include <home/Settings/FeedbackFacts.h>
#include <home/Settings/FeedbackMailViewController.h>

#include <foundation/FilePath.h>

#include <services/MimeMessage.h>
#include <services/ProcessLauncher.h>

#include <ui/AlertAction.h>
#include <ui/AlertController.h>

#include <core/FileManager.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace settingstest {
namespace {

// Fixed values make the body the same on every machine. The two sizes differ on purpose in kind:
// 64 × 1024³ bytes gives a round 64.0, while 64,000,000,000 bytes divided by 1024³ gives
// 59.604645.
home::FeedbackFacts fixedFacts() {
    home::FeedbackFacts facts;
    facts.appVersion = "1.0.0";
    facts.modelIdentifier = "x86_64";
    facts.systemVersion = "12";
    facts.totalDiskSpace = 64.0f * 1024 * 1024 * 1024;
    facts.freeDiskSpace = 64'000'000'000.0f;
    facts.language = "en";
    return facts;
}

// The bodies are compared character by character, so line breaks, label spelling and spacing
// count: App Name has a space after its colon, the other labels have none. A missing fact keeps
// its label.
TEST(FeedbackMailBody, IsThePlainTextOfTheFacts) {
    struct Case {
        const char* name;
        std::function<void(home::FeedbackFacts&)> change;
        std::string body;
    };
    const std::string head = "\n\n\nApp Name: Corvane\nApp Version:1.0.0\nDevice:x86_64\nOS Version:12\n";
    const std::vector<Case> cases{
        {"all facts", [](home::FeedbackFacts&) {},
         head + "Capacity:64.0 GB\nAvaliable:59.604645 GB\nLanguage:en"},
        {"unreadable sizes",
         [](home::FeedbackFacts& facts) {
             // Sizes that could not be read are written as 0.0 GB; their lines are not dropped.
             facts.totalDiskSpace.reset();
             facts.freeDiskSpace.reset();
         },
         head + "Capacity:0.0 GB\nAvaliable:0.0 GB\nLanguage:en"},
        {"no language", [](home::FeedbackFacts& facts) { facts.language.reset(); },
         head + "Capacity:64.0 GB\nAvaliable:59.604645 GB\nLanguage:"},
        {"no version",
         [](home::FeedbackFacts& facts) {
             // The shared head holds the version, so this case spells out its whole body. The size
             // of 1.5 × 1024³ bytes also shows that a fraction is written as it is, without
             // padding.
             facts.appVersion.clear();
             facts.totalDiskSpace = 1.5f * 1024 * 1024 * 1024;
         },
         "\n\n\nApp Name: Corvane\nApp Version:\nDevice:x86_64\nOS Version:12\nCapacity:1.5 "
         "GB\nAvaliable:59.604645 "
         "GB\nLanguage:en"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // Fresh facts for each case, so that one change does not carry over into the next.
        auto facts = fixedFacts();
        item.change(facts);
        EXPECT_EQ(home::feedbackMailBody(facts), item.body);
    }
    // Whole numbers, zero included, keep one decimal.
    EXPECT_EQ(home::gigabytesText(0.0f), "0.0");
    EXPECT_EQ(home::gigabytesText(512.0f * 1024 * 1024 * 1024), "512.0");
}

// Adds a screen to send from and a log file to attach. A test writes the log before it sends,
// because the attachment is expected to hold what the file contained at that time.
class FeedbackMailTest : public SettingsTest {
protected:
    // An alert about a failed send is presented on this controller, so it must itself be on screen
    // and settled first.
    std::shared_ptr<ui::ViewController> showPresenter() {
        auto presenter = ui::make<ui::ViewController>();
        present(presenter);
        settle();
        return presenter;
    }
    void writeLog(const std::string& text) {
        auto path = std::filesystem::path(foundation::FilePath::logPath());
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk when the function returns. Opening it this way replaces an earlier log, and binary
        // mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(FeedbackMailTest, TheMailCarriesSubjectRecipientsBodyAndTheLog) {
    auto presenter = showPresenter();
    writeLog("line one\nline two\n");
    auto sent = home::sendFeedbackMail(*presenter, {"support@corvane.example", "second@corvane.example"},
                                       fixedFacts());
    ASSERT_TRUE(sent);
    runTurns(2);
    ASSERT_EQ(mail->messages().size(), 1u);
    const auto& message = mail->messages()[0];
    // The returned object and the fixture's record must hold the same message.
    EXPECT_EQ(message, sent->message());
    EXPECT_EQ(message.subject, "Corvane Feedback");
    EXPECT_EQ(message.toRecipients,
              (std::vector<std::string>{"support@corvane.example", "second@corvane.example"}));
    EXPECT_EQ(message.body, home::feedbackMailBody(fixedFacts()));
    EXPECT_FALSE(message.isHTML);
    ASSERT_EQ(message.attachments.size(), 1u);
    EXPECT_EQ(message.attachments[0].fileName, "Corvane.log");
    EXPECT_EQ(message.attachments[0].data, "line one\nline two\n");
    EXPECT_EQ(message.attachments[0].mimeType, "application/octet-stream");
    // A mail that goes out leaves nothing presented over the screen, unlike the alert of the next
    // test.
    EXPECT_EQ(presenter->presentedViewController(), nullptr);

    // The log is optional: with the file gone the mail is still sent. The record keeps the first
    // message, so the new one is at index 1.
    std::filesystem::remove(foundation::FilePath::logPath());
    ASSERT_TRUE(home::sendFeedbackMail(*presenter, {"support@corvane.example"}, fixedFacts()));
    runTurns(2);
    ASSERT_EQ(mail->messages().size(), 2u);
    EXPECT_TRUE(mail->messages()[1].attachments.empty()) << "no log, no attachment";
}

TEST_F(FeedbackMailTest, WithoutAMailProgramAnAlertSaysSo) {
    auto presenter = showPresenter();
    // Set before sending, as this answer decides between a mail and an alert. The result is then
    // empty and nothing is recorded.
    mail->setCanSendMail(false);
    EXPECT_FALSE(home::sendFeedbackMail(*presenter, {"support@corvane.example"}, fixedFacts()));
    settle();
    EXPECT_TRUE(mail->messages().empty());
    auto* alert = dynamic_cast<ui::AlertController*>(presenter->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), foundation::LanguageUtil::stringWithKey("alert_feedback_nologin"));
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
}

TEST_F(FeedbackMailTest, TheSettingsRowWritesToTheSupportAddress) {
    showSettings();
    // The row is found by its position, not its title, so reordering the settings means changing
    // the numbers here.
    auto* row = cellAt(settings->collectionView(), 1, 0);
    ASSERT_NE(row, nullptr);
    tap(*row);
    runTurns(2);
    ASSERT_EQ(mail->messages().size(), 1u);
    // The address is taken from the current settings, so the test follows them when they change.
    EXPECT_EQ(mail->messages()[0].toRecipients,
              std::vector<std::string>{foundation::AppSettings::current().supportEmail});
}

// The real desktop composer with a recording launcher: the .eml file beside the attachments reads back
// with the body as written.
TEST_F(FeedbackMailTest, TheDesktopMailFileParsesBackWithTheBodyVerbatim) {
    auto launcher = std::make_shared<services::RecordingProcessLauncher>();
    // The recording launcher has one canned answer for a command whose output is read: the name of
    // a mail program's desktop file, ended by a newline as a command would print it.
    launcher->setOutput("mail-client.desktop\n");
    services::ProcessLauncher::setShared(launcher);
    services::MailComposer::setShared(std::make_shared<services::DesktopMailComposer>());
    // The value is copied into restore before setenv runs below, because changing the environment
    // may invalidate the pointer that getenv returned.
    const char* display = std::getenv("DISPLAY");
    struct Restore {
        std::optional<std::string> display;
        // Runs however the test ends, including the early return of a failed ASSERT, so the
        // recording launcher and the changed DISPLAY do not reach later tests. A variable that was
        // unset before is unset again, not left empty.
        ~Restore() {
            services::ProcessLauncher::setShared(nullptr);
            if (display)
                setenv("DISPLAY", display->c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
    } restore{display ? std::optional<std::string>(display) : std::nullopt};
    setenv("DISPLAY", ":7", 1); // a desktop session for the composer; nothing real is started

    auto presenter = showPresenter();
    writeLog("log bytes\n");
    ASSERT_TRUE(home::sendFeedbackMail(*presenter, {"support@corvane.example"}, fixedFacts()));
    // The composer may call either of two programs, so the wait accepts both and does not depend
    // on which one was chosen.
    ASSERT_TRUE(runUntil([&] {
        for (const auto& call : launcher->calls()) {
            if (!call.empty() && (call[0] == "xdg-email" || call[0] == "xdg-open"))
                return true;
        }
        return false;
    }));
    // The message file is found from the recorded arguments. Either it is named there itself, or
    // the log is, and then the file lies one level above the attachment's folder:
    // x/attachments/Corvane.log leads to x/message.eml.
    std::optional<std::filesystem::path> eml;
    for (const auto& call : launcher->calls()) {
        for (const auto& argument : call) {
            std::filesystem::path path(argument);
            if (path.filename() == "Corvane.log")
                eml = path.parent_path().parent_path() / "message.eml";
            else if (path.extension() == ".eml")
                eml = path;
        }
    }
    ASSERT_TRUE(eml);
    auto text = core::FileManager::readFile(*eml);
    ASSERT_TRUE(text);
    // Python's own mail parser reads the file, so the check does not rest on the code that wrote
    // it. decode=True undoes the transfer encoding, and write adds no newline of its own, which
    // the exact comparison below needs.
    const std::string script = R"(
import email, email.policy, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
body = next(p for p in m.walk() if p.get_content_type() == 'text/plain')
sys.stdout.write(body.get_payload(decode=True).decode('utf-8'))
)";
    // The shared launcher merely records at this point, so Python needs one that starts processes.
    services::SpawnProcessLauncher real;
    // With -c, the first argument after the script is sys.argv[1], here the path of the message
    // file.
    auto body = real.output({"python3", "-c", script, eml->string()}, 30);
    ASSERT_TRUE(body) << "python could not read the message";
    EXPECT_EQ(*body, home::feedbackMailBody(fixedFacts()));
}

} // namespace
} // namespace settingstest
