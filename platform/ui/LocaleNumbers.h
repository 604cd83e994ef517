#pragma once
// The user's locale's symbols for writing numbers (the classic LOCALE_SNEGATIVESIGN and
// LOCALE_SDECIMAL): the first character of each, or '-' and '.' where the locale's is not a
// plain ASCII character. From Qt's system locale.
namespace kiv {

char LocaleNegativeSign();
char LocaleDecimalPoint();

}  // namespace kiv
