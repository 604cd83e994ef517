#pragma once
// The language of the window system's own texts: the program speaks Simplified Chinese, and so do
// Qt's standard dialogs and buttons (the file dialog, Yes/No/Cancel) once Qt's translations for it
// are loaded (Debian's qt6-translations-l10n).
namespace kiv {

// Loads Qt's Simplified Chinese translations into the application (needs the Qt application).
// Answers whether they were found; without them Qt's texts stay English.
bool InstallQtTranslations();

}  // namespace kiv
