/*
 * Narrows the system locale's number symbols to single chars, asked afresh on each call.
 */
#include "LocaleNumbers.h"

#include <QLocale>
#include <QString>

namespace {

char FirstAscii(const QString& text, char fallback)
{
    // A minus sign of U+2212 is out of range and yields '-'.
    return !text.isEmpty() && text.at(0).unicode() > 0x20 && text.at(0).unicode() < 0x7F ? char(text.at(0).unicode()) : fallback;
}

}  // namespace

namespace kiv {

char LocaleNegativeSign() { return FirstAscii(QLocale::system().negativeSign(), '-'); }

char LocaleDecimalPoint() { return FirstAscii(QLocale::system().decimalPoint(), '.'); }

}  // namespace kiv
