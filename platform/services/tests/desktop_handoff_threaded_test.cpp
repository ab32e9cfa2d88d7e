/*
 * Checks how links, mails, shared files and printed images are handed to desktop programs, and how
 * the programs' results come back as answers. The fixture installs a recording launcher, enough
 * for tests about what would be started. Tests about real processes replace it with the real
 * launcher, or forward to that, and put scripts on PATH that note their arguments. Answers are
 * collected by a handler and must arrive after the call has returned, so each test turns the run
 * loop before it looks at them.
 */
#include "support/ScriptFolder.h"

#include <services/DesktopURLOpener.h>
#include <services/MailComposer.h>
#include <services/MimeMessage.h>
#include <services/PrintService.h>
#include <services/ProcessLauncher.h>
#include <services/ReviewPrompt.h>
#include <services/ShareService.h>

#include <ui/Application.h>

#include <core/FileManager.h>
#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <nlohmann/json.hpp>

#include <testkit/Patience.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using services::MailComposeResult;
using services::RecordingProcessLauncher;

// Collects the answers of one hand-off: their values, and whether one came inside the call.
template <class Value> struct Answers {
    std::vector<Value> values;
    bool inCall{false};
    bool early{false};

    // The handler points back at this object, so the object must still exist when a launched
    // program's answer finally arrives.
    auto handler() {
        return [this](Value value) {
            early = early || inCall;
            values.push_back(value);
        };
    }
    template <class Call> void call(Call&& call) {
        inCall = true;
        call();
        inCall = false;
    }
};

// Sets up process-wide state: the main run loop's clock, the shared launcher, the URL opener and a
// scheme handler. A test may swap the launcher midway, since TearDown clears whichever one is
// installed.
class HandOffTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<core::ManualClock>();
        // Time limits follow this clock, so a test can stop just short of one and then step onto
        // it without sleeping.
        core::RunLoop::main().setClock(clock);
        services::ProcessLauncher::setShared(launcher);
        services::DesktopURLOpener::install();
        ui::Application::shared().setSchemeHandler("app-settings", [this](const std::string& url) {
            settingsOpened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        // Runs first, so that work still queued finds the handler, the opener and this fixture's
        // members in place.
        core::RunLoop::main().drainMain();
        // The handler captured this fixture, while the application object lives on after it.
        // Leaving it registered would let a later link write into a destroyed vector.
        ui::Application::shared().setSchemeHandler("app-settings", {});
        ui::Application::shared().setURLOpener(nullptr);
        services::ProcessLauncher::setShared(nullptr);
    }

    void turns(int count = 2) { core::RunLoop::main().runTurns(count); }

    std::shared_ptr<core::ManualClock> clock;
    std::shared_ptr<RecordingProcessLauncher> launcher = std::make_shared<RecordingProcessLauncher>();
    std::vector<std::string> settingsOpened;
    // Together these two give every test the look of an X session, whatever the machine running it
    // has. They are members, so they are in effect before SetUp runs.
    ScopedEnvironment display{"DISPLAY", ":7"};
    ScopedEnvironment wayland{"WAYLAND_DISPLAY", std::nullopt};
};

TEST_F(HandOffTest, URLsOpenOnTheDesktopInTheAppOrNotAtAll) {
    struct Case {
        std::string url;
        int exitStatus;
        bool canOpen;
        bool opened;
        bool launched;
        bool inApp;
    };
    // canOpen says whether the link is of an acceptable kind, opened whether the hand-off worked.
    // The https link with exit status 4 shows the difference: it can be opened and xdg-open is
    // started, yet the answer is false. Refused links, among them one without a host and one with
    // a blank, must start nothing at all.
    const std::vector<Case> cases{
        {"https://corvane.example/terms?v=1", 0, true, true, true, false},
        {"http://corvane.example/", 0, true, true, true, false},
        {"mailto:support@corvane.example", 0, true, true, true, false},
        {"HTTPS://corvane.example/", 0, true, true, true, false},
        {"https://corvane.example/", 4, true, false, true, false},
        {"app-settings:", 0, true, true, false, true},
        {"file:///etc/passwd", 0, false, false, false, false},
        {"javascript:alert(1)", 0, false, false, false, false},
        {"instagram://library?LocalIdentifier=1", 0, false, false, false, false},
        {"not a url", 0, false, false, false, false},
        {"https://", 0, false, false, false, false},
        {"https://corvane.example/a b", 0, false, false, false, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.url);
        // The recorded calls pile up over the loop, so each case compares with the count before
        // it. Taken ahead of canOpenURL, the count also proves that merely asking starts no
        // program.
        auto before = launcher->calls().size();
        settingsOpened.clear();
        launcher->setResult({services::ProcessResult::Outcome::Exited, item.exitStatus, {}});
        EXPECT_EQ(ui::Application::shared().canOpenURL(item.url), item.canOpen);
        Answers<bool> answers;
        answers.call([&] { ui::Application::shared().openURL(item.url, answers.handler()); });
        turns();
        EXPECT_EQ(answers.values, std::vector<bool>{item.opened});
        EXPECT_FALSE(answers.early);
        // Asserted, because back() would otherwise read an empty list or the command left by an
        // earlier case.
        ASSERT_EQ(launcher->calls().size(), before + (item.launched ? 1 : 0));
        if (item.launched) {
            EXPECT_EQ(launcher->calls().back(), (std::vector<std::string>{"xdg-open", item.url}));
        }
        // The in-app handler receives the complete link, and for every other case it must not have
        // been called.
        EXPECT_EQ(settingsOpened,
                  item.inApp ? std::vector<std::string>{item.url} : std::vector<std::string>{});
    }
}

TEST_F(HandOffTest, WithoutADesktopSessionNothingIsStartedAndEveryHandOffFailsLater) {
    // Hides the fixture's DISPLAY. WAYLAND_DISPLAY is already unset, so neither variable announces
    // a session.
    ScopedEnvironment noDisplay("DISPLAY", std::nullopt);
    // The file really exists, so the failures below cannot be put down to a missing one.
    auto file = core::FileManager::temporaryDirectory() / "photo-output.png";
    std::ofstream(file) << "png";

    services::DesktopMailComposer mail;
    services::DesktopPrintService print;
    services::DesktopShareService share;
    EXPECT_FALSE(ui::Application::shared().canOpenURL("https://corvane.example/"));
    EXPECT_FALSE(mail.canSendMail());
    EXPECT_FALSE(print.isPrintingAvailable());

    Answers<bool> opened, printed, openedIn, shared;
    Answers<MailComposeResult> mailed;
    opened.call([&] { ui::Application::shared().openURL("https://corvane.example/", opened.handler()); });
    printed.call([&] { print.printImage(file, printed.handler()); });
    openedIn.call([&] { share.openIn(file, openedIn.handler()); });
    shared.call([&] { share.share({{}, {}, {file}}, shared.handler()); });
    mailed.call([&] {
        mail.compose({{"support@corvane.example"}, "Hi", "Body", false, {}}, mailed.handler());
    });
    // A single turn has to deliver all five failures, as there is no process to wait for.
    turns(1);
    for (const auto* answers : {&opened, &printed, &openedIn, &shared}) {
        EXPECT_EQ(answers->values, std::vector<bool>{false});
        EXPECT_FALSE(answers->early);
    }
    EXPECT_EQ(mailed.values, std::vector<MailComposeResult>{MailComposeResult::Failed});
    // The recording launcher would have noted any attempt, so the failures were decided before a
    // program was started.
    EXPECT_TRUE(launcher->calls().empty());
}

// Parses a message with Python's mail parser (an independent reader) and answers its parts as JSON.
nlohmann::json parseWithPython(const std::filesystem::path& eml) {
    // Containers are skipped, so the parts are the body and the attachments in order. Each payload
    // is decoded from its transfer encoding and written as base64 again, because raw image bytes
    // could not travel through JSON.
    const std::string script = R"(
import email, email.policy, json, sys, base64
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
out = {'to': str(m['To']), 'subject': str(m['Subject']), 'unsent': str(m['X-Unsent']), 'parts': []}
for part in m.walk():
    if part.is_multipart():
        continue
    out['parts'].append({'type': part.get_content_type(), 'name': part.get_filename(),
                         'data': base64.b64encode(part.get_payload(decode=True)).decode()})
print(json.dumps(out))
)";
    // Created directly instead of through shared(), so parsing works the same whichever launcher
    // the test has installed.
    services::SpawnProcessLauncher real;
    auto output = real.output({"python3", "-c", script, eml.string()}, 30);
    if (!output)
        return {};
    // Exceptions are switched off, so unreadable output gives a discarded value, and a failed run
    // gives null above. Neither is an object, so the caller's is_object() check catches both.
    return nlohmann::json::parse(*output, nullptr, false);
}

TEST_F(HandOffTest, MailsBecomeEmlFilesThatParseBackAndReachXdgEmailWhole) {
    ScriptFolder tools;
    tools.addRecorder("xdg-email");
    // An xdg-mime that names a mail client is what lets canSendMail() answer true here. A later
    // test prints an empty line of output instead and expects false.
    tools.addPrinter("xdg-mime", "mail-client.desktop\n");
    // The scripts come first but the rest of PATH remains, which the python3 run further down
    // relies on.
    ScopedEnvironment path("PATH", tools.pathFirst());
    services::ProcessLauncher::setShared(nullptr); // the real launcher, running the recording scripts

    static constexpr char pngBytes[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR binary \r\n\xff";
    // The length is given because the data contains zero bytes: built from the pointer alone, the
    // string would end after eight bytes. Subtracting one drops just the terminator of the
    // literal.
    const std::string png(pngBytes, sizeof pngBytes - 1);
    // Chosen to be awkward: text beyond ASCII in subject and body, binary data in one attachment,
    // and no MIME type on the other.
    services::MailMessage message{{"support@corvane.example"},
                                  "Grüße aus Corvane – 写真 @cutout",
                                  "Line one\nZeile zwei: äöü\n",
                                  false,
                                  {{png, "image/png", "image.png"}, {"log line\n", "", "Corvane.log"}}};
    services::DesktopMailComposer composer;
    EXPECT_TRUE(composer.canSendMail());
    Answers<MailComposeResult> answers;
    answers.call([&] { composer.compose(message, answers.handler()); });
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !answers.values.empty(); }, 20));
    EXPECT_EQ(answers.values, std::vector<MailComposeResult>{MailComposeResult::Sent});
    EXPECT_FALSE(answers.early);

    auto arguments = tools.arguments("xdg-email");
    ASSERT_TRUE(arguments);
    // Five arguments for the encoding, subject and body, two for each of the two attachments, and
    // one for the recipient: 5 + 4 + 1 = 10. The fixed positions read below depend on this.
    ASSERT_EQ(arguments->size(), 10u);
    EXPECT_EQ(std::vector<std::string>(arguments->begin(), arguments->begin() + 5),
              (std::vector<std::string>{"--utf8", "--subject", message.subject, "--body", message.body}));
    EXPECT_EQ((*arguments)[5], "--attach");
    EXPECT_EQ((*arguments)[7], "--attach");
    EXPECT_EQ((*arguments)[9], "support@corvane.example");
    // Attachments travel as files on disk, so the path's last component must be the name the
    // recipient will see, and the file must hold the bytes unchanged.
    const std::filesystem::path image = (*arguments)[6];
    EXPECT_EQ(image.filename(), "image.png");
    EXPECT_EQ(std::filesystem::path((*arguments)[8]).filename(), "Corvane.log");
    EXPECT_EQ(core::FileManager::readFile(image), png);

    // The message file beside the attachments: private, and a well-formed mail.
    const auto folder = image.parent_path().parent_path();
    const auto eml = folder / "message.eml";
    struct stat info {};
    ASSERT_EQ(stat(eml.c_str(), &info), 0);
    // The mask leaves the permission bits and drops the file type. 0600 lets the owner alone read
    // the mail, and 0700 below keeps others out of its folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    auto parsed = parseWithPython(eml);
    ASSERT_TRUE(parsed.is_object()) << "python could not read the message";
    EXPECT_EQ(parsed["to"], "support@corvane.example");
    EXPECT_EQ(parsed["subject"], message.subject);
    EXPECT_EQ(parsed["unsent"], "1");
    // The body and two attachments. The parser has skipped the multipart container that holds
    // them.
    ASSERT_EQ(parsed["parts"].size(), 3u);
    EXPECT_EQ(parsed["parts"][0]["type"], "text/plain");
    EXPECT_EQ(parsed["parts"][0]["data"], services::MimeMessage::base64(message.body));
    EXPECT_EQ(parsed["parts"][1]["type"], "image/png");
    EXPECT_EQ(parsed["parts"][1]["name"], "image.png");
    EXPECT_EQ(parsed["parts"][1]["data"], services::MimeMessage::base64(png));
    // The log was given an empty MIME type, and the encoder fills in the generic binary one.
    EXPECT_EQ(parsed["parts"][2]["type"], "application/octet-stream");
    EXPECT_EQ(parsed["parts"][2]["name"], "Corvane.log");
}

TEST_F(HandOffTest, HeaderFieldsThatCouldStartNewLinesAreRefused) {
    const services::MailMessage good{{"support@corvane.example"}, "Feedback", "Body", false, {}};
    struct Case {
        std::string name;
        std::function<void(services::MailMessage&)> spoil;
    };
    // Each case spoils one field of a message that is otherwise fine. Subject and recipients end
    // up in header lines, and so do an attachment's name and type, so a line break in any of them
    // would begin a new header. The recipient is also a bare argument to xdg-email, where leading
    // dashes would read as an option.
    const std::vector<Case> cases{
        {"CR in subject", [](auto& m) { m.subject = "Hi\rBcc: x@evil.example"; }},
        {"LF in subject", [](auto& m) { m.subject = "Hi\nBcc: x@evil.example"; }},
        {"LF in recipient", [](auto& m) { m.toRecipients = {"a@b.example\nBcc: x@evil.example"}; }},
        {"two recipients in one", [](auto& m) { m.toRecipients = {"a@b.example, x@evil.example"}; }},
        {"option-like recipient", [](auto& m) { m.toRecipients = {"--attach=/etc/passwd@x"}; }},
        {"no recipient", [](auto& m) { m.toRecipients.clear(); }},
        {"LF in file name",
         [](auto& m) {
             m.attachments = {{"x", "text/plain", "a\nb.txt"}};
         }},
        {"bad MIME type",
         [](auto& m) {
             m.attachments = {{"x", "text/plain\r\nX: y", "a.txt"}};
         }},
    };
    // Shows that the unspoiled message encodes, so each refusal below is caused by the spoiled
    // field and nothing else.
    ASSERT_TRUE(services::MimeMessage::encode(good, 0));
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // A fresh copy for each case, so that spoiled fields do not add up.
        auto message = good;
        item.spoil(message);
        std::string error;
        EXPECT_FALSE(services::MimeMessage::encode(message, 0, &error));
        EXPECT_FALSE(error.empty());

        // The composer must refuse the same message as the encoder does, and report it as a failed
        // result in the next turn.
        services::DesktopMailComposer composer;
        Answers<MailComposeResult> answers;
        composer.compose(message, answers.handler());
        turns(1);
        EXPECT_EQ(answers.values, std::vector<MailComposeResult>{MailComposeResult::Failed});
    }
    // Checked once for all cases: a refused message never gets as far as starting a mail program.
    EXPECT_TRUE(launcher->calls().empty());
}

TEST_F(HandOffTest, WithoutAMailHandlerOrXdgEmailTheComposerSaysSo) {
    ScriptFolder tools;
    // With no handler named for mail, canSendMail() has to answer false.
    tools.addPrinter("xdg-mime", "");
    tools.addRecorder("xdg-open");
    // Only the stand-ins: no xdg-email on this PATH.
    ScopedEnvironment path("PATH", tools.path().string());
    services::ProcessLauncher::setShared(nullptr);
    services::DesktopMailComposer composer;
    EXPECT_FALSE(composer.canSendMail());

    Answers<MailComposeResult> answers;
    // Composing still works although canSendMail() said no: without xdg-email the message file
    // itself is passed to xdg-open, and that counts as sent.
    composer.compose({{"support@corvane.example"}, "Hi", "<p>Body</p>", true, {}}, answers.handler());
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !answers.values.empty(); }, 20));
    EXPECT_EQ(answers.values, std::vector<MailComposeResult>{MailComposeResult::Sent});
    auto arguments = tools.arguments("xdg-open");
    ASSERT_TRUE(arguments);
    ASSERT_EQ(arguments->size(), 1u);
    EXPECT_EQ(std::filesystem::path((*arguments)[0]).filename(), "message.eml");

    services::RecordingMailComposer fake;
    fake.setCanSendMail(false);
    EXPECT_FALSE(fake.canSendMail());
}

// Without a desktop environment xdg-open runs the viewer (or the browser) and waits for it to close: a
// stand-in xdg-open that keeps running is a program that took the file or the page, one that exits at once
// is judged by its status. "Open in" and a link hand off alike.
TEST_F(HandOffTest, OpenInIsOpenedOnceTheOpenerKeepsRunningAndAnEarlyExitIsJudgedByItsStatus) {
    ScriptFolder tools;
    auto picture = tools.path() / "photo output (1).png";
    std::ofstream(picture) << "png";
    ScopedEnvironment path("PATH", tools.pathFirst());
    // Real processes are started, yet the launcher stays the recording one, because the time
    // limits it noted are checked at the end.
    launcher->setForwardTo(std::make_shared<services::SpawnProcessLauncher>());
    services::DesktopShareService share;

    struct Case {
        const char* name;
        int exitStatus;
        // Seconds the stand-in runs (a viewer open that long); 0 exits at once.
        int runs;
        bool opened;
    };
    // The first case would fail with status 1, but only after running for three seconds, past the
    // two second limit. By then it has been judged as opened, so the status no longer matters. The
    // other two end at once and are judged by status: 1 gives false, 0 gives true.
    const Case cases[] = {
        {"a viewer kept open, closed later with a failure", 1, 3, true},
        {"an opener that fails", 1, 0, false},
        {"an opener that hands the file on and ends", 0, 0, true},
    };
    // Wraps both kinds of hand-off in one signature, so the same loop can hold them to the same
    // timing.
    struct HandOff {
        const char* name;
        std::string handed;
        std::function<void(std::function<void(bool)>)> start;
    };
    const HandOff handOffs[] = {
        {"open in", picture.string(), [&](auto done) { share.openIn(picture, std::move(done)); }},
        {"a link", "https://corvane.example/",
         [&](auto done) { ui::Application::shared().openURL("https://corvane.example/", std::move(done)); }},
    };
    for (const auto& handOff : handOffs)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(handOff.name) + ": " + c.name);
            tools.addRecorder("xdg-open", c.exitStatus, c.runs);
            // Leftovers from the previous case would satisfy the waits below before the new script
            // has even started.
            for (const char* left : {"xdg-open.args", "xdg-open.done"})
                std::filesystem::remove(tools.path() / left);
            // One element, though the picture's name has blanks and parentheses: it must reach the
            // program as a single unsplit argument.
            const std::vector<std::string> handed{handOff.handed};
            Answers<bool> answers;
            const double start = clock->now();
            answers.call([&] { handOff.start(answers.handler()); });
            if (c.runs > 0) {
                // Waits for the script to have noted its arguments, so it is known to be running
                // before the clock is moved.
                ASSERT_TRUE(core::RunLoop::main().runUntil(
                    [&] { return tools.arguments("xdg-open") == handed; }, testkit::kPatienceSeconds));
                // The limit is 2.0 seconds. At 1.9 there must be no answer yet, and the further
                // 0.1 reaches the limit, where a program still running counts as having taken the
                // file.
                clock->advance(1.9);
                turns();
                EXPECT_TRUE(answers.values.empty()) << "answered before the opener had time to fail";
                clock->advance(0.1);
                turns();
            } else {
                // The clock is left alone here, so the answer can come from the exit status and
                // not from the limit.
                ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !answers.values.empty(); },
                                                           testkit::kPatienceSeconds));
            }
            EXPECT_EQ(answers.values, std::vector<bool>{c.opened});
            EXPECT_LE(clock->now() - start, 10) << "long before the launcher's own limit";
            EXPECT_FALSE(answers.early);
            EXPECT_EQ(tools.arguments("xdg-open"), handed);
            if (c.runs > 0) {
                // The viewer is the user's: it is left to run to its own end, which says nothing more.
                EXPECT_FALSE(tools.finished("xdg-open"));
                // Letting the script finish keeps a late end of this run from being mistaken for
                // that of the next case.
                ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return tools.finished("xdg-open"); },
                                                           testkit::kPatienceSeconds));
                // Gives the loop a chance to deliver a wrong second answer from the exit status 1.
                // The condition is expected to stay false, so this normally waits out its whole
                // time.
                core::RunLoop::main().runUntil([&] { return answers.values.size() > 1; }, 0.5);
                EXPECT_EQ(answers.values.size(), 1u);
            }
        }
    // Two hand-offs times three cases makes six launches, each given a limit of 2.0 seconds.
    EXPECT_EQ(launcher->timeLimits(), std::vector<double>(std::size(handOffs) * std::size(cases), 2.0));
    // The short limit must apply per launch. Had it been set on the shared launcher, it would
    // still show here.
    EXPECT_EQ(services::ProcessLauncher::shared()->timeLimit(), 60) << "other hand-offs keep theirs";
}

TEST_F(HandOffTest, PrintingHandsTheImagePathToLpWhole) {
    ScriptFolder tools;
    auto image = tools.path() / "photo output (1).png";
    std::ofstream(image) << "png";
    ScopedEnvironment path("PATH", tools.pathFirst());
    services::ProcessLauncher::setShared(nullptr);
    services::DesktopPrintService print;

    // The exit status of lp decides the answer: 0 gives true, 1 gives false.
    for (int status : {0, 1}) {
        SCOPED_TRACE(status);
        tools.addRecorder("lp", status);
        EXPECT_TRUE(print.isPrintingAvailable());
        Answers<bool> answers;
        answers.call([&] { print.printImage(image, answers.handler()); });
        ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !answers.values.empty(); }, 20));
        EXPECT_EQ(answers.values, std::vector<bool>{status == 0});
        EXPECT_FALSE(answers.early);
        // The path is the sole argument, and its blanks and parentheses must not split or change
        // it.
        EXPECT_EQ(tools.arguments("lp"), std::vector<std::string>{image.string()});
    }

    Answers<bool> relative;
    // A relative path is refused with false after one turn, though a working print command is
    // still on PATH.
    print.printImage("photo.png", relative.handler());
    turns(1);
    EXPECT_EQ(relative.values, std::vector<bool>{false});

    services::RecordingReviewPrompt review;
    review.requestReview();
    EXPECT_EQ(review.requestCount(), 1);
}

} // namespace
