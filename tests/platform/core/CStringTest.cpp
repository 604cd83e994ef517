/*
 * Checks the string class on short literals: out-of-range positions are clamped, searches answer
 * zero-based indexes or -1, and edits change the string in place and return how much they changed.
 */
#include "CString.h"

#include <gtest/gtest.h>

namespace {

TEST(CStringTest, SubstringsClampToTheString)
{
    CString s("%03d.%02d");
    EXPECT_EQ(s.Left(3), "%03");
    EXPECT_EQ(s.Left(100), s);
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(3), "02d");
    EXPECT_EQ(s.Mid(4), ".%02d");
    EXPECT_EQ(s.Mid(4, 2), ".%");
    EXPECT_EQ(s.Mid(50, 2), "");
}

TEST(CStringTest, FindReplaceAndTrim)
{
    // The hyphens are at 3 and 5 and c is at 6. Each edit works on the result of the one before:
    // two hyphens become four, which Remove then counts.
    CString s("  a-b-c  ");
    EXPECT_EQ(s.Find('-'), 3);
    EXPECT_EQ(s.Find('-', 4), 5);
    EXPECT_EQ(s.Find("c "), 6);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.ReverseFind('-'), 5);
    EXPECT_EQ(s.Replace("-", "--"), 2);
    EXPECT_EQ(s.Trim(), "a--b--c");
    EXPECT_EQ(s.Remove('-'), 4);
    EXPECT_EQ(s, "abc");
}

TEST(CStringTest, FormatAndCompare)
{
    CString s;
    s.Format("%03d.%02d.%03d", 1, 2, 3);
    EXPECT_EQ(s, "001.02.003");
    s.AppendFormat(" %s", "调");
    EXPECT_EQ(s, "001.02.003 调");
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("abc").Compare("abd"), 0);
    EXPECT_EQ(FormatString("%d%%", 50), "50%");
}

}  // namespace
