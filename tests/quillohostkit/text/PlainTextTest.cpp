#include "quillohostkit/text/PlainText.h"

#include <gmock/gmock.h>

namespace quillohostkit {
namespace {

TEST(PlainText, ReplacesWhatCouldSteerATerminalOrTurnAText) {
    struct Row {
        std::string text;
        char const* shown;
    };
    Row const rows[] = {
        {"Grüße, 日本語, العربية, 🎬", "Grüße, 日本語, العربية, 🎬"},
        {"\x1b]0;x\x07", "\uFFFD]0;x\uFFFD"},
        {"two\nlines\r\t\x7F", "two\uFFFDlines\uFFFD\uFFFD\uFFFD"},
        {std::string("nul\0!", 5), "nul\uFFFD!"},
        {"\u0080\u009B31m\u009F\u00A0", "\uFFFD\uFFFD31m\uFFFD\u00A0"},
        {"\u061C\u200E\u200F\u2028\u202A\u202E\u2066\u2069",
         "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\u200D\u2027\u202F\u2065\u206A", "\u200D\u2027\u202F\u2065\u206A"},
        {"\x9B!\xC3(\xED\xA0\x80 \xE2\x82", "\uFFFD!\uFFFD(\uFFFD\uFFFD\uFFFD \uFFFD"},
    };
    for (auto const& row : rows)
        EXPECT_EQ(OneLine(row.text), row.shown) << testing::PrintToString(row.text);
}

TEST(PlainText, TakesPlainWebAddressesForLinksAlone) {
    for (char const* link : {"http://127.0.0.1:8080/r/1", "https://review.example/r/a-b?x=%20#y",
                             "https://[::1]:8080/", "https://review.example"})
        EXPECT_TRUE(IsPlainLink(link)) << link;
    for (char const* text : {"",
                             "/r/1",
                             "https://",
                             "https:///r/1",
                             "https://:80/",
                             "ftp://host/",
                             "file:///etc/passwd",
                             "javascript:alert(1)",
                             "https://me:secret@host/",
                             "https://host:port/",
                             " https://host/",
                             "https://host/a b",
                             "https://host/a\nb",
                             "https://host/\n",
                             "https://host/\x1b[2J",
                             "https://host/\u202E",
                             "https://h\u00F6st/",
                             "https://host/`id`",
                             "https://host/\"a",
                             "https://host/\\"})
        EXPECT_FALSE(IsPlainLink(text)) << text;
    EXPECT_FALSE(IsPlainLink(std::string("https://host/\0", 14)));
    EXPECT_FALSE(IsPlainLink("https://host/" + std::string(10'000'000, 'a')));
}

}  // namespace
}  // namespace quillohostkit
