// The palette's strips of score symbols, 16 x 16 cells on grey 192 (the key colour the image
// lists make transparent), in the order of the palette's buttons:
//   IDB_REPEAT_SYMBOLS: start repeat, end repeat, dal segno, segno, da capo, coda, to coda, the
//   first to fourth endings, Fine;
//   IDB_DYNAMICS_SYMBOLS: ppp, pp, p, mp, mf, f, ff, fff, crescendo, decrescendo, slur.
// Drawn here as SVG after the engraved shapes, the dynamic letters in a bold italic serif.
#include "KivResourceIds.h"
#include "KivStrings.h"
#include "SymbolStrip.h"
#include "UiResources.h"

#include <string>

namespace {

constexpr int kCell = kiv::kSymbolCell;

// Text of the cell, centred on x 8 with its baseline at y.
std::string Text(const char* text, double size, double y, bool italic)
{
    return std::string("<text x=\"8\" y=\"") + std::to_string(y) + "\" font-size=\"" + std::to_string(size) +
           "\" font-family=\"serif\" font-weight=\"bold\"" + (italic ? " font-style=\"italic\"" : "") +
           " text-anchor=\"middle\">" + text + "</text>";
}

// The segno: a slanted S crossed by a stroke, with a dot on each side.
constexpr const char* kSegno =
    R"svg(<path d="M10.6 4.2 C9.6 2.4 5.4 2.6 5.6 5.2 C5.8 7.6 10.6 7.6 10.6 10.6 C10.6 13.4 6 13.8 5 11.6" fill="none" stroke="#000" stroke-width="1.5"/>)svg"
    R"svg(<path d="M4.2 13.6 L11.8 2.4" stroke="#000" stroke-width="1"/><circle cx="3.6" cy="7.4" r="1.1"/><circle cx="12.4" cy="8.6" r="1.1"/>)svg";
// The coda: an oval crossed by a long vertical and a long horizontal stroke.
constexpr const char* kCoda =
    R"svg(<ellipse cx="8" cy="8" rx="3.6" ry="4.6" fill="none" stroke="#000" stroke-width="1.4"/>)svg"
    R"svg(<rect x="7.5" y="1" width="1" height="14"/><rect x="1.5" y="7.5" width="13" height="1"/>)svg";

std::string RepeatCell(int index)
{
    switch (index) {
    case 0:  // start repeat: thick and thin bar lines, the dots after them
        return R"svg(<rect x="3" y="2" width="2.4" height="12"/><rect x="7" y="2" width="1" height="12"/><circle cx="11" cy="6.2" r="1.3"/><circle cx="11" cy="9.8" r="1.3"/>)svg";
    case 1:  // end repeat: the dots, then thin and thick bar lines
        return R"svg(<circle cx="5" cy="6.2" r="1.3"/><circle cx="5" cy="9.8" r="1.3"/><rect x="8" y="2" width="1" height="12"/><rect x="10.6" y="2" width="2.4" height="12"/>)svg";
    case 2: return Text("D.S.", 6.5, 11, true);
    case 3: return kSegno;
    case 4: return Text("D.C.", 6.5, 11, true);
    case 5: return kCoda;
    case 6:  // to coda: a small coda after "to"
        return Text("to", 6, 7, true) +
               R"svg(<ellipse cx="8" cy="11.6" rx="2" ry="2.4" fill="none" stroke="#000" stroke-width="1"/><rect x="7.6" y="8.2" width="0.8" height="7"/><rect x="4.6" y="11.2" width="6.8" height="0.8"/>)svg";
    case 7: case 8: case 9: case 10: {  // an ending's bracket with its number
        const std::string number = std::to_string(index - 6) + ".";
        return R"svg(<path d="M1.5 14 L1.5 2.5 L15 2.5" fill="none" stroke="#000" stroke-width="1.2"/>)svg" +
               Text(number.c_str(), 8, 12, false);
    }
    default: return Text("Fine", 6, 10.6, true);
    }
}

std::string DynamicsCell(int index)
{
    static const char* const kMarks[] = {"ppp", "pp", "p", "mp", "mf", "f", "ff", "fff"};
    static const double kSizes[] = {7, 9, 11, 9, 9, 11, 9, 7};
    if (index < 8)
        return Text(kMarks[index], kSizes[index], 11.5, true);
    switch (index) {
    case 8:  // crescendo: the opening wedge
        return R"svg(<path d="M14.5 4 L1.5 8 L14.5 12" fill="none" stroke="#000" stroke-width="1.2"/>)svg";
    case 9:  // decrescendo: the closing wedge
        return R"svg(<path d="M1.5 4 L14.5 8 L1.5 12" fill="none" stroke="#000" stroke-width="1.2"/>)svg";
    default:  // slur: a thin crescent over two note heads
        return R"svg(<path d="M1.5 8 C4.5 2.6 11.5 2.6 14.5 8 C11.5 4.4 4.5 4.4 1.5 8 Z"/>)svg"
               R"svg(<ellipse cx="3.6" cy="12" rx="2" ry="1.5" transform="rotate(-20 3.6 12)"/><ellipse cx="12.4" cy="12" rx="2" ry="1.5" transform="rotate(-20 12.4 12)"/>)svg";
    }
}

}  // namespace

namespace kiv {

void RegisterPaletteSymbols()
{
    // The registry keeps the texts' addresses: they live as long as the program.
    static const std::string repeats = SymbolStripSvg(kRepeatSymbolCells, RepeatCell);
    static const std::string dynamics = SymbolStripSvg(kDynamicsSymbolCells, DynamicsCell);
    RegisterBitmap(IDB_REPEAT_SYMBOLS, {repeats.c_str(), kCell * kRepeatSymbolCells, kCell});
    RegisterBitmap(IDB_DYNAMICS_SYMBOLS, {dynamics.c_str(), kCell * kDynamicsSymbolCells, kCell});
}

}  // namespace kiv
