#pragma once
// The font of the user interface: the Simplified Chinese UI font from the system (Noto Sans CJK SC,
// Debian's fonts-noto-cjk), with the faces the program names ("宋体" and friends) mapped onto it.
// The notation font is not installed here: the score's font loader owns it.
namespace kiv {

// Answers whether the system has the UI font. Needs the Qt application.
bool InstallUiFonts();

}  // namespace kiv
