// The strip of note symbols (bitmap IDB_NOTE_SYMBOLS): eighteen 16 x 16 cells on grey 192, the
// key colour the image lists make transparent. The order is the buttons': the six note values,
// dot, triplet, sharp, flat, the six rests, tie, natural. Drawn here as SVG after the shapes of
// the notation font, at a size where a stroke is a pixel or two.
#include "KivResourceIds.h"
#include "KivStrings.h"
#include "SymbolStrip.h"
#include "UiResources.h"

#include <string>

namespace {

constexpr int kCell = kiv::kSymbolCell;
constexpr int kCells = 18;

// A filled note head at the foot of the cell, rotated as an engraved head is.
constexpr const char* kHead = R"svg(<ellipse cx="6" cy="12.2" rx="3.3" ry="2.3" transform="rotate(-20 6 12.2)"/>)svg";
// The hollow of a half note's head, in the key colour.
constexpr const char* kHalfHollow =
    R"svg(<ellipse cx="6" cy="12.2" rx="2.3" ry="1.0" transform="rotate(-28 6 12.2)" fill="#C0C0C0"/>)svg";

std::string Stem(int top) { return "<rect x=\"8.5\" y=\"" + std::to_string(top) + "\" width=\"1.1\" height=\"" + std::to_string(12 - top) + "\"/>"; }

// One flag hanging from the stem's top at y.
std::string Flag(double y)
{
    auto at = [y](double dy) { return std::to_string(y + dy); };
    return "<path d=\"M9.6 " + at(0) + " C10 " + at(2.4) + " 13.6 " + at(3.4) + " 12.4 " + at(7) + " C12.6 " + at(4.6) +
           " 11 " + at(3.4) + " 9.6 " + at(3.2) + " Z\"/>";
}

std::string NoteValue(int flags, bool filled, bool stem)
{
    if (!stem)  // the whole note: an open oval lying wider than a head
        return R"svg(<ellipse cx="8" cy="10" rx="4.2" ry="2.9"/><ellipse cx="8" cy="10" rx="1.9" ry="1.7" transform="rotate(50 8 10)" fill="#C0C0C0"/>)svg";
    std::string svg = kHead;
    if (!filled)
        svg += kHalfHollow;
    const int top = flags == 3 ? 1 : 2;
    svg += Stem(top);
    for (int flag = 0; flag < flags; ++flag)
        svg += Flag(top + 3.0 * flag);
    return svg;
}

// A rest of the value: 0 whole to 5 thirty-second.
std::string Rest(int value)
{
    switch (value) {
    case 0:  // hangs from a staff line
        return R"svg(<rect x="3" y="5" width="10" height="1"/><rect x="5" y="6" width="6" height="3"/>)svg";
    case 1:  // sits on a staff line
        return R"svg(<rect x="3" y="10" width="10" height="1"/><rect x="5" y="7" width="6" height="3"/>)svg";
    case 2:
        return R"svg(<path d="M6.6 1.6 L10 5.8 L7 9 L10 12.6" fill="none" stroke="#000" stroke-width="1.7" stroke-linejoin="bevel"/>)svg"
               R"svg(<path d="M10 12.6 C7.4 11.2 6 12.8 7.8 15" fill="none" stroke="#000" stroke-width="1.4"/>)svg";
    default: {
        // A slanted stem with one hook and dot per flag, from the top down.
        const int hooks = value - 2;
        const double top = hooks == 3 ? 1.5 : 3;
        std::string svg = "<path d=\"M11.5 " + std::to_string(top) + " L7 14.5\" stroke=\"#000\" stroke-width=\"1.2\"/>";
        for (int hook = 0; hook < hooks; ++hook) {
            const double y = top + 3.6 * hook;                // where the hook meets the stem
            const double x = 11.5 - 4.5 * (y - top) / (14.5 - top);
            svg += "<circle cx=\"" + std::to_string(x - 5) + "\" cy=\"" + std::to_string(y + 1.2) + "\" r=\"1.5\"/>";
            svg += "<path d=\"M" + std::to_string(x - 5) + " " + std::to_string(y + 2.2) + " C" + std::to_string(x - 3) + " " +
                   std::to_string(y + 3) + " " + std::to_string(x - 1) + " " + std::to_string(y + 2) + " " + std::to_string(x) +
                   " " + std::to_string(y) + "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/>";
        }
        return svg;
    }
    }
}

std::string Cell(int index)
{
    switch (index) {
    case 0: return NoteValue(0, false, false);
    case 1: return NoteValue(0, false, true);
    case 2: return NoteValue(0, true, true);
    case 3: return NoteValue(1, true, true);
    case 4: return NoteValue(2, true, true);
    case 5: return NoteValue(3, true, true);
    case 6: return R"svg(<circle cx="8" cy="8" r="2.1"/>)svg";
    case 7:  // the triplet's "3"
        return R"svg(<path d="M4.8 3.6 C7 2 11 2.2 10.8 5 C10.6 7.2 8.6 7.6 7 7.6 C9 7.6 11.4 8.4 11.2 11 C11 13.8 6.8 14.4 4.6 12.6" fill="none" stroke="#000" stroke-width="1.7"/>)svg";
    case 8:  // sharp
        return R"svg(<rect x="5.8" y="1.5" width="1.1" height="13"/><rect x="9.1" y="1" width="1.1" height="13"/>)svg"
               R"svg(<path d="M3.5 6.3 L12.5 4.3 L12.5 6.2 L3.5 8.2 Z"/><path d="M3.5 10.8 L12.5 8.8 L12.5 10.7 L3.5 12.7 Z"/>)svg";
    case 9:  // flat
        return R"svg(<rect x="4.6" y="1" width="1.2" height="13.5"/>)svg"
               R"svg(<path d="M5.6 14.5 C9 12.6 12 10.6 11.2 8.2 C10.4 6.4 7.8 7.2 5.6 9.2 L5.6 10.8 C7.2 9.4 8.9 8.6 9.5 9.5 C10.1 10.7 7.8 12.4 5.6 13.2 Z"/>)svg";
    case 10: case 11: case 12: case 13: case 14: case 15:
        return Rest(index - 10);
    case 16:  // tie
        return R"svg(<path d="M1.5 7 C4.5 12.4 11.5 12.4 14.5 7 C11.5 10.6 4.5 10.6 1.5 7 Z"/>)svg";
    default:  // natural
        return R"svg(<rect x="5" y="1.5" width="1.1" height="10.5"/><rect x="9.9" y="4" width="1.1" height="10.5"/>)svg"
               R"svg(<path d="M5.5 5.8 L10.9 4.6 L10.9 6.6 L5.5 7.8 Z"/><path d="M5.5 10 L10.9 8.8 L10.9 10.8 L5.5 12 Z"/>)svg";
    }
}

}  // namespace

namespace kiv {

void RegisterNoteSymbols()
{
    // The registry keeps the text's address: it lives as long as the program.
    static const std::string strip = SymbolStripSvg(kCells, Cell);
    RegisterBitmap(IDB_NOTE_SYMBOLS, {strip.c_str(), kCell * kCells, kCell});
}

std::string SymbolStripSvg(int cells, const std::function<std::string(int)>& cell)
{
    const std::string width = std::to_string(kSymbolCell * cells), height = std::to_string(kSymbolCell);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
                      "\" viewBox=\"0 0 " + width + " " + height + "\"><rect width=\"" + width + "\" height=\"" + height +
                      "\" fill=\"#C0C0C0\"/>";
    for (int i = 0; i < cells; ++i)
        svg += "<g transform=\"translate(" + std::to_string(kSymbolCell * i) + " 0)\" fill=\"#000\">" + cell(i) + "</g>";
    return svg + "</svg>";
}

}  // namespace kiv
