#pragma once
// Fonts of the user interface: the Simplified Chinese UI font from the system (Noto Sans CJK SC,
// Debian's fonts-noto-cjk), the faces the program names ("宋体" and friends) mapped onto it, and
// the notation font installed for this process only from the data directory.
namespace kiv {

// Answers whether the notation font file was loaded. Needs the Qt application.
bool InstallUiFonts(const char* dataDir);
// The family name of the notation font once installed.
const char* NotationFontFamily();

}  // namespace kiv
