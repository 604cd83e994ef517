#include "UiFonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace kiv {

const char* NotationFontFamily() { return "Kivlune"; }

bool InstallUiFonts(const char* dataDir)
{
    const QString ui = QStringLiteral("Noto Sans CJK SC");
    for (const char* face : {"宋体", "新宋体", "SimSun", "NSimSun", "MS Shell Dlg", "MS Shell Dlg 2", "System"})
        QFont::insertSubstitution(QString::fromUtf8(face), ui);
    QFont font(ui);
    font.setPixelSize(12);
    QApplication::setFont(font);
    QString path = QString::fromUtf8(dataDir) + QStringLiteral("/Kivlune.TTF");
    return QFontDatabase::addApplicationFont(path) >= 0;
}

}  // namespace kiv
