/*
 * Parses URL texts, refuses invalid ones and builds new URLs from plain names and paths. The
 * checks centre on percent-encoding: which accessors decode, which keep the text as written, and
 * that building encodes what parsing will later decode.
 */
#include <core/URL.h>

#include <gtest/gtest.h>

using core::URL;

namespace {

TEST(URLTest, ParsesComponents) {
    // The scheme comes back in lower case. path() turns %20 into a space, while encodedPath() and
    // query() keep their escapes, so %2F in a query value stays distinguishable.
    auto url = URL::parse("HTTPS://user@res.example.com:8443/a%20b/c.zip?x=1&y=%2F#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->user(), "user");
    EXPECT_EQ(url->host(), "res.example.com");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->encodedPath(), "/a%20b/c.zip");
    EXPECT_EQ(url->path(), "/a b/c.zip");
    EXPECT_EQ(url->query(), "x=1&y=%2F");
    EXPECT_EQ(url->fragment(), "top");
    EXPECT_EQ(url->lastPathComponent(), "c.zip");
    EXPECT_EQ(url->pathExtension(), "zip");

    // The brackets delimit the address and are not part of host(); the colons inside them do not
    // start a port.
    auto ipv6 = URL::parse("http://[::1]:8080/");
    ASSERT_TRUE(ipv6);
    EXPECT_EQ(ipv6->host(), "::1");
    EXPECT_EQ(ipv6->port(), 8080);

    auto relative = URL::parse("templates/list.json");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->scheme(), "");
    EXPECT_EQ(relative->lastPathComponent(), "list.json");
}

TEST(URLTest, RefusesInvalidText) {
    // Spaces, raw non-ASCII bytes and incomplete escapes must be encoded by the caller beforehand;
    // parse() does not repair them. Port 99999 is above 65535, the largest there is.
    for (const char* bad : {
             "",
             "http://host/a b",
             "http://host/caf\xC3\xA9",
             "http://host/%zz",
             "http://host/%4",
             "http://host:99999/",
             "http://host:8a/",
             "http:///path",
             "https://",
             "http://host/<x>",
             "http://host/a#b#c",
             "http://[::1/",
             "1http://host/",
             "http://host/a\nb",
         }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(URL::parse(bad));
    }
}

TEST(URLTest, AppendsEncodedComponentsAndMakesFileURLs) {
    auto base = URL::parse("https://cdn.example.com/packs");
    ASSERT_TRUE(base);
    // The argument is a single component, so its slash becomes %2F and lastPathComponent() gives
    // the whole name back.
    auto appended = base->appendingPathComponent("new pack/1.zip");
    EXPECT_EQ(appended.absoluteString(), "https://cdn.example.com/packs/new%20pack%2F1.zip");
    EXPECT_EQ(appended.lastPathComponent(), "new pack/1.zip");
    EXPECT_EQ(URL::parse(appended.absoluteString()), appended);

    // Takes a plain path, not an encoded one: the literal % becomes %25, and path() undoes it.
    auto file = URL::fileURL("/tmp/a b/c%.png");
    EXPECT_TRUE(file.isFileURL());
    EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b/c%25.png");
    EXPECT_EQ(file.path(), "/tmp/a b/c%.png");
    EXPECT_EQ(file.pathExtension(), "png");
}

} // namespace
