#include "UiFonts.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QStringList>

TEST(UiFonts, ChineseFacesMapToTheCjkFont)
{
    kiv::test::UiApp();
    // The other window tests of this program measure rows and text in the default font: the
    // program's font goes again with this test, or they would pass or fail by the order they run in.
    struct Restore {
        QFont font = QApplication::font();
        QStringList substituted = QFont::substitutions();
        ~Restore()
        {
            for (const QString& face : QFont::substitutions())
                if (!substituted.contains(face))
                    QFont::removeSubstitutions(face);
            QApplication::setFont(font);
        }
    } restore;
    ASSERT_TRUE(kiv::InstallUiFonts());
    QFontInfo song(QFont(QString::fromUtf8("宋体")));
    EXPECT_EQ(song.family(), QStringLiteral("Noto Sans CJK SC"));
}
