#pragma once
// Conversion between UTF-8 (every string inside the program) and CP936, the code page that song
// files, Standard MIDI File texts and the data files hold Chinese text in. CP936 rather than GBK:
// the two differ on a few codes (0x80 is the euro sign in CP936 only).
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// Bytes that are not valid CP936 become U+FFFD; the conversion never fails.
std::string Cp936ToUtf8(std::string_view cp936);

// Nothing when the text has a character that CP936 cannot hold (or is not valid UTF-8).
std::optional<std::string> Utf8ToCp936(std::string_view utf8);

// As Utf8ToCp936, with '?' for each character CP936 cannot hold: for places that must write
// something (display, MIDI text meta events) and accept the loss.
std::string Utf8ToCp936Lossy(std::string_view utf8);

// Whether the bytes form valid UTF-8.
bool IsValidUtf8(std::string_view text);

// A file name (or path) as the file system holds it, as the program's text: a name that is not
// UTF-8 comes from the code page the songs are shared in (a Chinese Windows archive unpacked
// here), so it is read as CP936 rather than shown as broken bytes. For display only: the file is
// still opened by its bytes.
std::string FileNameToText(std::string_view name);

// UTF-16LE code units <-> UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace kiv
