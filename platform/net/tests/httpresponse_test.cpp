/*
 * Checks the text that net code derives from responses, form fields, addresses and file parts. Two
 * tests loop over a table of cases and trace the failing row; the others compare results for
 * inputs built in place. The response is filled in by hand, so its URL and header are the only
 * inputs.
 */
#include <net/HttpRequest.h>
#include <net/HttpResponse.h>
#include <net/MultipartForm.h>
#include <net/URLString.h>

#include <gtest/gtest.h>

namespace {

TEST(HttpResponseTest, SuggestedFileNameIsAPlainName) {
    struct Case {
        std::string disposition;
        std::string url;
        std::string expected;
    };
    // Without a disposition the last URL path segment is used, percent-decoded and without its
    // query. A header name wins over the URL, with filename* ahead of filename, and keeps only
    // what follows the last slash or backslash. A name of .. or one holding a control character
    // falls back to the URL, then to "unknown".
    std::vector<Case> cases{
        {"", "https://host/packs/sticker_01.zip?version=3", "sticker_01.zip"},
        {"", "https://host/packs/a%20b.zip", "a b.zip"},
        {"attachment; filename=\"font.ttf\"", "https://host/download?id=1", "font.ttf"},
        {"attachment; filename=plain.json", "https://host/x", "plain.json"},
        {"attachment; filename=\"a;b.png\"; size=3", "https://host/x", "a;b.png"},
        {"attachment; filename=\"fallback.txt\"; filename*=UTF-8''%C3%BCber.txt", "https://host/x",
         "über.txt"},
        {"attachment; filename=\"../../etc/passwd\"", "https://host/x.bin", "passwd"},
        {"attachment; filename=\"..\"", "https://host/x.bin", "x.bin"},
        {std::string("attachment; filename=\"a") + char(1) + "b\"", "https://host/x.bin", "x.bin"},
        {"attachment; filename=\"C:\\\\dir\\\\name.txt\"", "https://host/x.bin", "name.txt"},
        {"", "https://host/dir/..", "unknown"},
        {"", "https://host/", "unknown"},
        {"", "", "unknown"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.disposition + " | " + item.url);
        net::HttpResponse response;
        response.url = item.url;
        if (!item.disposition.empty())
            response.headers.set("Content-Disposition", item.disposition);
        EXPECT_EQ(response.suggestedFileName(), item.expected);
    }
}

TEST(HttpRequestTest, FormFieldsAreEncodedInOrder) {
    // A space becomes %20, not +, and é its two UTF-8 bytes. The empty pair still adds a lone =,
    // hence the trailing &=.
    EXPECT_EQ(net::encodeFormFields({{"q", "a b&c=d"}, {"tl", "en"}, {"emoji", "é"}, {"", ""}}),
              "q=a%20b%26c%3Dd&tl=en&emoji=%C3%A9&=");
    EXPECT_EQ(net::encodeFormFields({}), "");
}

TEST(URLStringTest, OnlyHttpAddressesPassAndUnsafeTextIsEncoded) {
    struct Case {
        std::string text;
        std::optional<std::string> url;
    };
    // A percent sign that starts no valid escape is itself encoded, so 100%.png gives 100%25.png.
    std::vector<Case> cases{
        {"https://host/a.png", "https://host/a.png"},
        {"http://127.0.0.1:8080/x?y=1", "http://127.0.0.1:8080/x?y=1"},
        {"https://host/a b.png", "https://host/a%20b.png"},
        {"https://host/ü.png", "https://host/%C3%BC.png"},
        {"https://host/100%.png", "https://host/100%25.png"},
        {"ftp://host/a.png", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"host/a.png", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        EXPECT_EQ(net::httpURLFromString(item.text), item.url);
    }
}

TEST(MultipartFormTest, BoundaryNeverOccursInsideAPart) {
    net::MultipartForm form;
    form.addField("a", "1");
    // The explicit length 5 keeps the leading zero byte, where a C string would end.
    form.addFile("f", "x.bin", "", std::string("\0\r\n--", 5));
    auto type = form.contentType();
    auto boundary = type.substr(type.find("boundary=") + 9);
    auto body = form.body();
    EXPECT_EQ(form.contentType(), type) << "the boundary stays the same once chosen";
    // Position 0 means the body opens with this part.
    EXPECT_EQ(body.find("--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"), 0u);
    EXPECT_NE(body.find("Content-Type: application/octet-stream"), std::string::npos);
    EXPECT_TRUE(body.ends_with("--" + boundary + "--\r\n"));
}

} // namespace
