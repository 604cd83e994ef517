/*
 * Builds the text of program-change labels and decides which line each one takes and how much of
 * it fits. PlaceToneLabels works on plain spans; PlaceToneLabelOf collects enough neighbours
 * around one event to feed it and picks out that event's place. FitToneLabel then cuts a text to a
 * given width.
 */
#include "ToneLabels.h"

#include "CInstrument.h"
#include "CMidiEvent.h"
#include "CMusicTrack.h"
#include "CPart.h"
#include "Cp936.h"
#include "ToneFiles.h"

#include <algorithm>

CString GetProgramToneName(const CMidiEvent* program, int bankMsb, int bankLsb, bool drumSet)
{
    if (!program || program->GetPort() < 0)
        return CString();
    auto it = g_portInstruments.find(WORD(program->GetPort()));
    if (it == g_portInstruments.end() || !it->second)
        return CString();
    // The definitions hold their names in code page 936, so the name is converted before it is
    // returned.
    const CString raw = drumSet ? it->second->GetDrumSetName(bankMsb, bankLsb, program->GetA())
                                : it->second->GetToneName(bankMsb, bankLsb, program->GetA());
    return CString(kiv::Cp936ToUtf8(raw.c_str()));
}

CString FormatToneLabel(const CString& name, int bankMsb, int bankLsb)
{
    // An unknown name in bank 0:0 falls through and gives "(0:0)", so the label is not blank.
    if (bankMsb == 0 && bankLsb == 0 && !name.IsEmpty())
        return name;
    CString text;
    text.Format("%s(%d:%d)", name.c_str(), bankMsb, bankLsb);
    return text;
}

std::vector<SToneLabelPlace> PlaceToneLabels(const std::vector<SToneLabelSpan>& spans, int lines)
{
    lines = std::max(lines, 1);
    std::vector<SToneLabelPlace> places(spans.size());
    // The label each line holds last, whose width the next one on that line cuts.
    std::vector<std::size_t> lastOnLine(std::size_t(lines), spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const int width = std::clamp(spans[i].width, 0, kToneLabelMaxWidth);
        int line = 0;
        if (i > 0) {
            const SToneLabelSpan& before = spans[i - 1];
            // The full width of the label before counts, not its cut one. With two lines, lefts 0,
            // 50, 60 and widths 80, 100, 40, the lines are 0, 1, 0, and the first label is cut to
            // 60 - 3 - 0 = 57.
            const int reach = before.left + std::clamp(before.width, 0, kToneLabelMaxWidth) + kToneLabelGap;
            if (reach > spans[i].left)
                line = (places[i - 1].line + 1) % lines;
        }
        if (std::size_t& last = lastOnLine[std::size_t(line)]; last < spans.size())
            places[last].width = std::clamp(spans[i].left - kToneLabelGap - spans[last].left, 0, places[last].width);
        places[i] = {line, width};
        lastOnLine[std::size_t(line)] = i;
    }
    return places;
}

namespace {

// A beat either side of a tick window: a label may stand a little off its tick (the score puts
// it on the nearest eighth).
constexpr int kToneWindowSlack = 480;

// The track's program changes in the ticks, in tick order.
std::vector<const CMidiEvent*> ProgramChangesIn(const CMusicTrack& track, int from, int to)
{
    std::vector<const CMidiEvent*> found;
    if (from > to)
        return found;
    for (const auto& [start, part] : track.GetParts()) {
        const CEventList& events = part->GetEvents();
        // Both ends of the window are included, which is why the caller's next search ends at from
        // - 1.
        const auto last = events.upper_bound(to);
        for (auto it = events.lower_bound(from); it != last; ++it)
            if (const auto* midi = dynamic_cast<const CMidiEvent*>(it->second); midi && midi->GetKind() == MEK_PROGRAM_CHANGE)
                found.push_back(midi);
    }
    // Events were gathered part by part, so they need sorting across parts; the stable sort keeps
    // that order for equal ticks.
    std::stable_sort(found.begin(), found.end(),
                     [](const CMidiEvent* a, const CMidiEvent* b) { return a->GetTick() < b->GetTick(); });
    return found;
}

}  // namespace

SToneLabelPlace PlaceToneLabelOf(const CMusicTrack& track, const CMidiEvent* program, const SToneLabelGeometry& geometry)
{
    const int reach = kToneLabelMaxWidth + kToneLabelGap;
    const int x = geometry.left(program);
    // The window spans 203 pixels to either side plus the slack, clamped at tick 0.
    int from = std::max(geometry.tickAt(x - reach) - kToneWindowSlack, 0);
    const int to = geometry.tickAt(x + reach) + kToneWindowSlack;
    std::vector<const CMidiEvent*> labels = ProgramChangesIn(track, from, to);
    // Back to the start of the run: a label with no other near enough before it to reach it.
    while (from > 0 && !labels.empty()) {
        // Each round looks one reach further back from the earliest label found. It ends at tick
        // 0, when the window no longer grows, or when the added stretch is empty.
        const int before = std::max(geometry.tickAt(geometry.left(labels.front()) - reach) - kToneWindowSlack, 0);
        if (before >= from)
            break;
        std::vector<const CMidiEvent*> earlier = ProgramChangesIn(track, before, from - 1);
        from = before;
        if (earlier.empty())
            break;
        labels.insert(labels.begin(), earlier.begin(), earlier.end());
    }
    std::vector<SToneLabelSpan> spans;
    spans.reserve(labels.size());
    std::size_t index = labels.size();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Events are matched by address, so the caller must pass the track's own object and not a
        // copy.
        if (labels[i] == program)
            index = i;
        spans.push_back({geometry.left(labels[i]), geometry.width(labels[i])});
    }
    if (index == labels.size())
        return {0, std::clamp(geometry.width(program), 0, kToneLabelMaxWidth)};  // not in the track's parts
    return PlaceToneLabels(spans, geometry.lines)[index];
}

CString FitToneLabel(const CString& text, int width, const std::function<int(const CString&)>& measure)
{
    const std::string bytes(text.c_str());
    // After each step back, end is the first byte dropped. In "A" followed by a three-byte
    // character it goes 4, 3, 2, 1 and stops at the lead byte, leaving "A". At 0 the empty text is
    // returned whatever it measures, so the loop ends for any width.
    for (std::size_t end = bytes.size();; ) {
        const CString head(bytes.substr(0, end));
        if (end == 0 || measure(head) <= width)
            return head;
        // One character less (a UTF-8 sequence's continuation bytes go with it).
        do
            --end;
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80);
    }
}
