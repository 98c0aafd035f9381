// Web pages: escaping text for an address, which addresses may open, and the headless JSON line.
// Also the screen controls, which only record their state headless.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/ScreenControl.h"
#include "platform/WebPages.h"

namespace lanehop {
namespace {

// Runs tables of inputs and expected results through the escaping and the address check, then
// opens two addresses with the output caught in a string stream. The share address is built from
// escaped text, so escaping and opening are tried together too. Output, mode and screen flags are
// static and outlive a test.
TEST(WebPagesTest, EscapeKeepsUnreservedAndEncodesEveryOtherByte) {
    struct Case {
        std::string text, escaped;
    };
    // Escaping goes byte by byte: ブ is three bytes in UTF-8 and gives %E3%83%96, and a lone 0xFF,
    // not valid UTF-8, still gives %FF. The zero byte needs the length 3, or the string would end
    // after the a.
    for (const auto& c : {Case{"", ""},
                          {"AZaz09-._~", "AZaz09-._~"},
                          {"a b", "a%20b"},
                          {"100%", "100%25"},
                          {"!*'();:@&=+$,/?#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D"},
                          {"ブラノック", "%E3%83%96%E3%83%A9%E3%83%8E%E3%83%83%E3%82%AF"},
                          {"遊んで\n #タグ", "%E9%81%8A%E3%82%93%E3%81%A7%0A%20%23%E3%82%BF%E3%82%B0"},
                          {std::string("a\0b", 3), "a%00b"},
                          {"\xFF", "%FF"}}) {
        EXPECT_EQ(WebPages::Escape(c.text), c.escaped) << c.text;
    }
}

TEST(WebPagesTest, OnlyWellFormedWebAddressesOpen) {
    struct Case {
        std::string url;
        bool opens;
    };
    // A percent sign must lead two hex digits, so %E3 passes while %zz and the cut-off %4 fail. An
    // @ is refused because the name before it only looks like the host.
    for (const auto& c : {Case{"https://example.com", true},
                          {"HTTP://example.com/path?q=1&r=%E3%83%96#top", true},
                          {"https://example.com:8443/a/b", true},
                          {"javascript:alert(1)", false},
                          {"file:///etc/passwd", false},
                          {"ftp://example.com", false},
                          {"https://", false},
                          {"https:///path", false},
                          {"https://example.com/a b", false},
                          {"https://example.com/\"quoted\"", false},
                          {"https://example.com/ブラノック", false},
                          {"https://example.com/%zz", false},
                          {"https://example.com/%4", false},
                          {"https://trusted.example@elsewhere.example/", false},
                          {"https://example.com/\n", false},
                          {" https://example.com", false}}) {
        std::string why;
        EXPECT_EQ(WebPages::IsOpenable(c.url, &why), c.opens) << c.url << " " << why;
        if (!c.opens) {
            EXPECT_FALSE(why.empty()) << c.url;
        }
    }
}

TEST(WebPagesTest, HeadlessOpenPrintsOneJsonLine) {
    std::ostringstream out;
    WebPages::SetOutput(&out);
    WebPages::mode = WebPages::Mode::Print;
    std::string share =
        "https://twitter.com/intent/tweet?text=" + WebPages::Escape("ブラノックやってます\n #ブラノック");
    EXPECT_TRUE(WebPages::Open(share));
    EXPECT_FALSE(WebPages::Open("mailto:someone@example.com"));
    // Comparing the whole stream after both calls also shows that the refused address printed
    // nothing.
    EXPECT_EQ(out.str(), "{\"open_url\":\"" + share + "\"}\n");
    // The stream is a local, so the static pointer must let go of it first; EXPECT rather than
    // ASSERT above means a failed check still gets here.
    WebPages::SetOutput(nullptr);
    WebPages::mode = WebPages::Mode::Auto;
}

TEST(ScreenControlTest, HeadlessRequestsAreRecorded) {
    ScreenControl::SetSleepAllowed(false);
    ScreenControl::SetCursorLocked(true);
    EXPECT_FALSE(ScreenControl::SleepAllowed());
    EXPECT_TRUE(ScreenControl::CursorLocked());
    ScreenControl::SetSleepAllowed(true);
    ScreenControl::SetCursorLocked(false);
    EXPECT_TRUE(ScreenControl::SleepAllowed());
    EXPECT_FALSE(ScreenControl::CursorLocked());
}

}  // namespace
}  // namespace lanehop
