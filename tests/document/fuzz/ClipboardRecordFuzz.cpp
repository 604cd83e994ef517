// Fuzz entry point for the clipboard's record reader, the one every paste, repeat and insert
// reads the clipboard through: any bytes, read with and without relative keys. A record that
// reads holds its events within its tick span (relative keys at 0 or below) and writes a record
// that reads back to the same bytes; a refused one leaves nothing behind. Built as a libFuzzer
// target where the compiler has libFuzzer, otherwise with StandaloneFuzzDriver.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CEventList.h"
#include "CKivClipboard.h"
#include "CMidiEvent.h"
#include "CRect.h"
#include "SmfFuzzTokens.h"

// For StandaloneFuzzDriver.cpp: the record's header words and counts at their edges, the event
// classes and the MIDI kinds.
const std::vector<std::string>& FuzzTokens()
{
    static const std::vector<std::string> tokens = {
        TokenBytes({0, 0, 0, 0}),       TokenBytes({0xFF, 0xFF, 0xFF, 0xFF}), TokenBytes({0x7F, 0, 0, 0}),
        TokenBytes({0x80, 0, 0, 0}),    TokenBytes({0xCC, 0xCC, 0xCC, 0x0C}), TokenBytes({0xFF, 0xFF, 0xFF, 0x7F}),
        TokenBytes({1, 0, 0, 0}),       TokenBytes({2, 0, 0, 0}),             TokenBytes({3, 0, 0, 0}),
        TokenBytes({4, 0, 0, 0}),       TokenBytes({5, 0, 0, 0}),             TokenBytes({6, 0, 0, 0}),
        TokenBytes({0xE0, 1, 0, 0}),    TokenBytes({0x80, 7, 0, 0}),          TokenBytes({0xFF}),
    };
    return tokens;
}

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (bool relative : {false, true}) {
        CEventList events;
        CRect area(1, 1, 1, 1);
        if (!CKivClipboard::Read(data, size, relative, events, area)) {
            Check(events.empty() && area == CRect(0, 0, 0, 0));
            continue;
        }
        Check(area.left == 0 && area.bottom == 0 && area.top >= 0 && area.top <= 127 && area.right >= 0);
        for (const auto& entry : events) {
            Check(entry.first >= 0 && entry.first <= area.right);
            const auto* midi = dynamic_cast<const CMidiEvent*>(entry.second);
            if (midi && entry.second->GetType() == EET_MIDI && midi->GetKind() == MEK_NOTE)
                Check(relative ? midi->GetA() <= 0 && midi->GetA() >= -127 : midi->GetA() >= 0 && midi->GetA() <= 127);
        }
        const std::vector<BYTE> written = CKivClipboard::Write(area.right, area.top, events);
        CEventList again;
        CRect againArea;
        Check(CKivClipboard::Read(written.data(), written.size(), relative, again, againArea));
        Check(againArea == area && again.size() == events.size());
        Check(CKivClipboard::Write(againArea.right, againArea.top, again) == written);
    }
    return 0;
}
