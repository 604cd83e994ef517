#include "Cp936.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp936Test, ConvertsBothWays)
{
    struct Case {
        std::string utf8;
        std::string cp936;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"调子", "\xB5\xF7\xD7\xD3"},
        {"歌词 1", "\xB8\xE8\xB4\xCA 1"},
        {"€", "\x80"},  // CP936 only; GBK has no euro sign
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kiv::Cp936ToUtf8(c.cp936), c.utf8);
        auto back = kiv::Utf8ToCp936(c.utf8);
        ASSERT_TRUE(back.has_value()) << c.utf8;
        EXPECT_EQ(*back, c.cp936);
    }
}

TEST(Cp936Test, InvalidBytesBecomeReplacementCharacters)
{
    // A lone lead byte at the end, and a lead byte followed by an ASCII byte that must survive.
    EXPECT_EQ(kiv::Cp936ToUtf8("a\x81"), "a\xEF\xBF\xBD");
    EXPECT_EQ(kiv::Cp936ToUtf8("\xFF" "b"), "\xEF\xBF\xBD" "b");
}

TEST(Cp936Test, TextCp936CannotHoldIsRefusedOrReplaced)
{
    EXPECT_FALSE(kiv::Utf8ToCp936("🎵").has_value());
    EXPECT_EQ(kiv::Utf8ToCp936Lossy("a🎵调"), "a?\xB5\xF7");
}

TEST(Cp936Test, Utf16RoundTrip)
{
    const std::string text = "AB 调子 🎵";
    std::u16string units = kiv::Utf8ToUtf16(text);
    EXPECT_EQ(units.size(), 8u);  // the emoji takes a surrogate pair
    EXPECT_EQ(kiv::Utf16ToUtf8(units), text);
    EXPECT_EQ(kiv::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
