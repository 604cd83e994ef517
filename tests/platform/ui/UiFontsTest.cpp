#include "UiFonts.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QFontInfo>

TEST(UiFonts, ChineseFacesMapToTheCjkFont)
{
    kiv::test::UiApp();
    ASSERT_TRUE(kiv::InstallUiFonts());
    QFontInfo song(QFont(QString::fromUtf8("宋体")));
    EXPECT_EQ(song.family(), QStringLiteral("Noto Sans CJK SC"));
}
