#pragma once
// Text handling shared by the readers of tone files (Tone/*.csv): lines, numbers and fields.
// The files hold CP936 text. Separators (comma, blank, brackets) are searched for only at
// character starts, because ']' and '[' can be the second byte of a double-byte character.
#include <string>
#include <string_view>

class CArchive;

namespace kiv {

// Reads the next line (up to a line feed, which is dropped) and trims white space at both ends.
// A line that is not valid CP936 (a lead byte without its second byte, a byte that starts no
// character) or that is longer than any real row reads as empty, so the readers skip it while it
// still counts as a row. False at the end of the file when nothing was left to read.
bool ReadToneLine(CArchive& ar, std::string& line);

// The first position of ch at or after from that starts a character; npos when there is none.
std::size_t FindToneChar(std::string_view text, char ch, std::size_t from = 0);
// Whether text occurs in line starting at a character start.
bool ToneLineContains(std::string_view line, std::string_view text);

// Leading white space, an optional sign and decimal digits; 0 without digits. Values beyond the
// int range saturate.
int ToneAtoi(std::string_view text);

// The text after the line's first comma up to the next comma (or to the line end); empty when
// the line has no comma.
std::string_view ToneFirstField(std::string_view line);

}  // namespace kiv
