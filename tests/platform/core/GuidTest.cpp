/*
 * Checks GUID text in both directions: one braced form is written in upper case and read in either
 * case, and other text is refused without touching the output.
 */
#include "Guid.h"

#include <gtest/gtest.h>

namespace {

const GUID kId = {0x5B1C7E02, 0x3D94, 0x4F61, {0x9A, 0x27, 0x6E, 0x0B, 0x81, 0xC4, 0xF2, 0x53}};

TEST(GuidTest, RegistryTextRoundTripsInEitherCase)
{
    EXPECT_EQ(kiv::GuidToString(kId), "{5B1C7E02-3D94-4F61-9A27-6E0B81C4F253}");
    for (const char* text : {"{5B1C7E02-3D94-4F61-9A27-6E0B81C4F253}", "{5b1c7e02-3d94-4f61-9a27-6e0b81c4f253}"}) {
        GUID parsed;
        ASSERT_TRUE(kiv::GuidFromString(text, parsed)) << text;
        EXPECT_EQ(parsed, kId) << text;
    }
}

TEST(GuidTest, RefusesEveryOtherFormAndLeavesTheGuidAlone)
{
    // Each text strays in one way, such as a missing brace, a trailing blank, a moved hyphen, a G,
    // or a plus sign that a lenient number parser would accept.
    for (const char* text : {"", "5B1C7E02-3D94-4F61-9A27-6E0B81C4F253", "{5B1C7E02-3D94-4F61-9A27-6E0B81C4F253",
                             "{5B1C7E02-3D94-4F61-9A27-6E0B81C4F253} ", "{5B1C7E02-3D94-4F61-9A276E0B-81C4F253}",
                             "{5B1C7E02-3D94-4F61-9A27-6E0B81C4F25G}", "{+B1C7E02-3D94-4F61-9A27-6E0B81C4F253}",
                             "{5B1C7E02 3D94 4F61 9A27 6E0B81C4F253}"}) {
        GUID guid = kId;
        EXPECT_FALSE(kiv::GuidFromString(text, guid)) << text;
        EXPECT_EQ(guid, kId) << text;
    }
}

}  // namespace
