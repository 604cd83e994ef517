/*
 * Installs the Qt translations and then reads the texts of a message box and a file dialog to see
 * that they took effect.
 */
#include "UiLanguage.h"
#include "UiTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

// Qt's own dialogs and buttons speak the program's language.
TEST(UiLanguage, QtsStandardButtonsAndFileDialogAreChinese)
{
    kiv::test::UiApp();
    // Must come before the dialogs are made, as they fetch their texts while being built.
    ASSERT_TRUE(kiv::InstallQtTranslations());
    QMessageBox box(QMessageBox::Question, QStringLiteral("KivStudio"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("取消"));
    // Only the beginning is compared, because a translated button may carry a shortcut letter
    // after the word.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(QString::fromUtf8("是")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(QString::fromUtf8("否")));
    QFileDialog files;
    // Qt's own dialog is built of child widgets, so its label can be found by name; a native one
    // would offer none.
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = files.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_NE(lookIn->text(), QStringLiteral("Look in:"));
    EXPECT_FALSE(lookIn->text().isEmpty());
}
