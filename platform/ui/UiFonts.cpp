/*
 * Maps the classic face names to one UI family and makes it the application's 12-pixel default,
 * both even when the family is missing and the answer is false.
 */
#include "UiFonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace kiv {

bool InstallUiFonts()
{
    const QString ui = QStringLiteral("Noto Sans CJK SC");
    for (const char* face : {"宋体", "新宋体", "SimSun", "NSimSun", "MS Shell Dlg", "MS Shell Dlg 2", "System"})
        QFont::insertSubstitution(QString::fromUtf8(face), ui);
    QFont font(ui);
    font.setPixelSize(12);
    QApplication::setFont(font);
    return QFontDatabase::families().contains(ui);
}

}  // namespace kiv
