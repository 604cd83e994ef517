/*
 * Checks that the status byte alone gives a short message's length, with 0 for bytes that start
 * none: data bytes, F0 and F7.
 */
#include <gtest/gtest.h>

#include "MidiBytes.h"

namespace {

TEST(MidiBytesTest, ShortMessageLengthByStatus)
{
    struct Case {
        BYTE status;
        size_t length;
    } cases[] = {
        {0x00, 0}, {0x7F, 0}, {0x80, 3}, {0x9F, 3}, {0xA0, 3}, {0xB5, 3}, {0xC0, 2}, {0xCF, 2},
        {0xD3, 2}, {0xE0, 3}, {0xF0, 0}, {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF6, 1}, {0xF7, 0},
        {0xF8, 1}, {0xFE, 1}, {0xFF, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kiv::ShortMessageLength(c.status), c.length) << int(c.status);
}

}  // namespace
