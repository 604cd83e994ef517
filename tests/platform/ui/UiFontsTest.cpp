#include "UiFonts.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

TEST(UiFonts, ChineseFacesMapToTheCjkFontAndTheNotationFontLoads)
{
    kiv::test::UiApp();
    ASSERT_TRUE(kiv::InstallUiFonts(KIV_DATA_DIR));
    EXPECT_TRUE(QFontDatabase::families().contains(QString::fromUtf8(kiv::NotationFontFamily())));
    QFontInfo song(QFont(QString::fromUtf8("宋体")));
    EXPECT_EQ(song.family(), QStringLiteral("Noto Sans CJK SC"));
}
