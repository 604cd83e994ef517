/*
 * Stores attribute lists to bytes and compares them with records built by hand, then loads such
 * records back, both good and damaged. The byte helpers carry each list through an in-memory
 * archive, so the tests fix the layout as well as the values.
 */
#include "CAttributeList.h"

#include <gtest/gtest.h>

#include "ArchiveHelpers.h"

namespace {

TEST(CAttributeListTest, RecordIsTheCountThenTypeXYAndText)
{
    CAttributeList list;
    CAttribute& added = list.Add(CAttribute(1, 2, 3, "ab"));
    EXPECT_EQ(added.GetText(), "ab");
    list.Add(CAttribute(7));
    auto expected = RecordBuilder()
                        .I32(2)
                        .I32(1).I32(2).I32(3).ShortString("ab")
                        .I32(7).I32(0).I32(0).ShortString("")
                        .Get();
    EXPECT_EQ(StoreBytes(list), expected);
}

TEST(CAttributeListTest, LoadAppendsToTheList)
{
    CAttributeList stored;
    stored.Add(CAttribute(5, 100, 200, ""));
    CAttributeList list;
    list.Add(CAttribute(1, 0, 0, "调子"));
    LoadBytes(list, StoreBytes(stored));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.begin()->GetText(), "调子");
    EXPECT_EQ(*std::next(list.begin()), CAttribute(5, 100, 200, ""));
}

TEST(CAttributeListTest, CountBeyondTheBytesLeftIsAFormatError)
{
    // One attribute of 14 bytes follows the count, so even 2 asks for too much. That attribute is
    // readable by itself, yet the list must end up empty: a refused load keeps no partial result.
    for (std::int32_t count : {2, -1, 0x7FFFFFFF}) {
        auto bytes = RecordBuilder().I32(count).I32(1).I32(2).I32(3).ShortString("x").Get();
        CAttributeList list;
        try {
            LoadBytes(list, bytes);
            FAIL() << count;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badSchema) << count;
        }
        EXPECT_TRUE(list.IsEmpty());
    }
}

}  // namespace
