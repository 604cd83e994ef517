/*
 * Cuts a drum-set cell off the front of a row's text, filling in the assignment and the name and
 * moving the caller's view past what was used.
 */
#include "CDrumToneItem.h"

#include <algorithm>

#include "ToneCsvText.h"

namespace {

std::string_view TrimLeft(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

}  // namespace

bool CDrumToneItem::ParseCell(std::string_view& rowText)
{
    std::string_view text = rowText;
    for (int taken = 0; taken < kAssignCount;) {
        if (text.empty()) {
            rowText = {};
            return false;
        }
        // An opening bracket is skipped without counting as a number.
        if (text.front() == '[') {
            text.remove_prefix(1);
            continue;
        }
        const std::size_t blank = kiv::FindToneChar(text, ' ');
        const std::size_t bracket = kiv::FindToneChar(text, ']');
        const std::size_t end = std::min(blank, bracket);
        // npos is the largest value, so the minimum is npos only if neither delimiter is left.
        if (end == std::string_view::npos) {
            rowText = {};
            return false;
        }
        // Stored back to front: the first number goes to index 14 (slot 15), the fifteenth to
        // index 0.
        m_assign[kAssignCount - 1 - taken] = std::int8_t(kiv::ToneAtoi(text.substr(0, end)));
        ++taken;
        text.remove_prefix(end + 1);
    }

    const std::size_t comma = kiv::FindToneChar(text, ',');
    m_name = CString(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : TrimLeft(text.substr(comma + 1));
    for (std::size_t next; (next = kiv::FindToneChar(text, ',')) != std::string_view::npos;)
        text = TrimLeft(text.substr(next + 1));
    rowText = text;
    return true;
}
