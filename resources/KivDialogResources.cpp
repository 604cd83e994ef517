// The menus and icons the dialogs show: our own pictures, drawn as SVG.
#include "KivResourceIds.h"
#include "KivStrings.h"
#include "UiResources.h"

#include <array>
#include <string>

namespace {

// Channel 1 to 16 of a track's output.
constexpr SMenuItem kTrackOutMenu[] = {
    {0, 0, "TrackOUT"},
    {1, ID_TRACK_OUT_1 + 0, "1"}, {1, ID_TRACK_OUT_1 + 1, "2"}, {1, ID_TRACK_OUT_1 + 2, "3"},
    {1, ID_TRACK_OUT_1 + 3, "4"}, {1, ID_TRACK_OUT_1 + 4, "5"}, {1, ID_TRACK_OUT_1 + 5, "6"},
    {1, ID_TRACK_OUT_1 + 6, "7"}, {1, ID_TRACK_OUT_1 + 7, "8"}, {1, ID_TRACK_OUT_1 + 8, "9"},
    {1, ID_TRACK_OUT_1 + 9, "10"}, {1, ID_TRACK_OUT_1 + 10, "11"}, {1, ID_TRACK_OUT_1 + 11, "12"},
    {1, ID_TRACK_OUT_1 + 12, "13"}, {1, ID_TRACK_OUT_1 + 13, "14"}, {1, ID_TRACK_OUT_1 + 14, "15"},
    {1, ID_TRACK_OUT_1 + 15, "16"},
};

// A note with its stem up and one to three flags, 20 x 32.
std::string NoteSvg(int flags)
{
    // The stem starts higher with more flags: y 3 for one, 1 for two, -1 for three. Flags hang 5
    // apart and each reaches 11 down, so the lowest ends at 14, 17 or 20, clear of the head around
    // y 26.
    const int stemTop = 5 - 2 * flags;
    // The svg delimiter is needed: the bracket and quote that close the rotate attribute would end
    // a plain raw string.
    std::string svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="32" viewBox="0 0 20 32">
<ellipse cx="7" cy="26" rx="5" ry="3.6" transform="rotate(-20 7 26)" fill="#000"/>)svg";
    // The height is counted back from 26, the head's centre, so the stem meets the head however
    // high it starts. Its right edge, 11 + 1.4, is the 12.4 where the flags begin.
    svg += "<rect x=\"11\" y=\"" + std::to_string(stemTop) + "\" width=\"1.4\" height=\"" + std::to_string(26 - stemTop) +
           "\" fill=\"#000\"/>";
    for (int flag = 0; flag < flags; ++flag) {
        const int y = stemTop + 5 * flag;
        svg += "<path d=\"M12.4 " + std::to_string(y) + " C13 " + std::to_string(y + 5) + " 19 " + std::to_string(y + 6) +
               " 16 " + std::to_string(y + 11) + " C17 " + std::to_string(y + 7) + " 14 " + std::to_string(y + 5) +
               " 12.4 " + std::to_string(y + 5) + " Z\" fill=\"#000\"/>";
    }
    return svg + "</svg>";
}

// Three notes on a line with 1 to 4 lines of lyrics under them, 44 x 44.
std::string LyricLinesSvg(int lines)
{
    std::string svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="44" height="44" viewBox="0 0 44 44">
<rect x="1" y="13" width="42" height="1" fill="#000"/>)svg";
    for (int note = 0; note < 3; ++note) {
        // Heads lie at x 8, 21 and 34. The words start at 4, 17 and 30 and are 9 wide, so the
        // shared step of 13 keeps each one under its note.
        const int x = 8 + note * 13;
        svg += "<ellipse cx=\"" + std::to_string(x) + "\" cy=\"12\" rx=\"3.4\" ry=\"2.5\" fill=\"#000\"/>";
        svg += "<rect x=\"" + std::to_string(x + 2) + "\" y=\"2\" width=\"1.2\" height=\"10\" fill=\"#000\"/>";
    }
    for (int line = 0; line < lines; ++line) {
        // Lines start at y 19, 25, 31 and 37, the fourth ending at 40 of 44. A fifth would start
        // at 43 and be cut off.
        const int y = 19 + line * 6;
        for (int word = 0; word < 3; ++word)
            svg += "<rect x=\"" + std::to_string(4 + word * 13) + "\" y=\"" + std::to_string(y) +
                   "\" width=\"9\" height=\"3\" fill=\"#1F4E9C\"/>";
    }
    return svg + "</svg>";
}

// Six string lines, the first string's thick, at the top or at the bottom, 48 x 30.
std::string TabLinesSvg(bool firstAtTop)
{
    std::string svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="48" height="30" viewBox="0 0 48 30">)svg";
    for (int line = 0; line < 6; ++line) {
        const bool first = firstAtTop ? line == 0 : line == 5;
        const int y = 3 + line * 5;
        // The thick line starts one unit higher and is 3 high, so it keeps the centre of a thin
        // one. At the bottom, 28 becomes 27 to 30, which just reaches the picture's edge.
        svg += "<rect x=\"2\" y=\"" + std::to_string(first ? y - 1 : y) + "\" width=\"44\" height=\"" +
               (first ? "3" : "1") + "\" fill=\"#000\"/>";
    }
    return svg + "</svg>";
}

// A song as a bar of bars, 32 x 20: all of it marked for the whole song, its middle for the
// selected range.
std::string ChordRangeSvg(bool wholeSong)
{
    std::string svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="20" viewBox="0 0 32 20">
<rect x="1" y="6" width="30" height="8" fill="#FFFFFF" stroke="#000" stroke-width="1"/>)svg";
    // The fill starts at 1.5 because the outline's stroke covers 0.5 to 1.5. The range's markers
    // run from y 3 to 17, past the bar on both sides.
    svg += wholeSong ? R"svg(<rect x="1.5" y="6.5" width="29" height="7" fill="#3A78D8"/>)svg"
                     : R"svg(<rect x="10" y="6.5" width="12" height="7" fill="#3A78D8"/>
<path d="M10 3 V17 M22 3 V17" stroke="#000" stroke-width="1.4"/>)svg";
    // Drawn last, since SVG paints later elements over earlier ones: the lines at x 8, 15, 22 and
    // 29 stay visible on the blue.
    for (int x = 8; x < 31; x += 7)
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"6\" width=\"1\" height=\"8\" fill=\"#000\"/>";
    return svg + "</svg>";
}

// A note-bar colour swatch, 40 x 14.
std::string SwatchSvg(const char* colour)
{
    // The half-unit inset puts the stroke, 1 wide, on whole pixels. The first literal becomes a
    // std::string because + cannot join two literals.
    return std::string(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="14" viewBox="0 0 40 14">)svg") +
           "<rect x=\"0.5\" y=\"0.5\" width=\"39\" height=\"13\" fill=\"" + colour + "\" stroke=\"#404040\"/></svg>";
}

}  // namespace

namespace kiv {

// Each picture is registered with the width and height its SVG text declares; change the two
// together.
void RegisterDialogResources()
{
    RegisterMenu(IDR_TRACK_OUT, kTrackOutMenu);
    // The registry keeps the texts' addresses: they live as long as the program.
    static const std::string eighth = NoteSvg(1), sixteenth = NoteSvg(2), thirtySecond = NoteSvg(3);
    RegisterIcon(IDI_NOTE_EIGHTH, {eighth.c_str(), 20, 32});
    RegisterIcon(IDI_NOTE_16TH, {sixteenth.c_str(), 20, 32});
    RegisterIcon(IDI_NOTE_32ND, {thirtySecond.c_str(), 20, 32});
    // Entry n shows n + 1 lines and is registered under IDI_LYRIC_LINES_1 + n, so the four ids
    // have to be consecutive.
    static const std::array<std::string, 4> lyricLines = {LyricLinesSvg(1), LyricLinesSvg(2), LyricLinesSvg(3), LyricLinesSvg(4)};
    for (int lines = 0; lines < 4; ++lines)
        RegisterIcon(IDI_LYRIC_LINES_1 + UINT(lines), {lyricLines[std::size_t(lines)].c_str(), 44, 44});
    static const std::string tabUp = TabLinesSvg(true), tabDown = TabLinesSvg(false);
    RegisterIcon(IDI_TAB_FIRST_STRING_UP, {tabUp.c_str(), 48, 30});
    RegisterIcon(IDI_TAB_FIRST_STRING_DOWN, {tabDown.c_str(), 48, 30});
    static const std::string wholeSong = ChordRangeSvg(true), selectedRange = ChordRangeSvg(false);
    RegisterIcon(IDI_CHORD_WHOLE_SONG, {wholeSong.c_str(), 32, 20});
    RegisterIcon(IDI_CHORD_SELECTED_RANGE, {selectedRange.c_str(), 32, 20});
    struct SSwatch {
        UINT id;
        const char* colour;
    };
    static const SSwatch swatchColours[] = {
        {IDI_NOTE_BAR_GREEN, "#00FF00"}, {IDI_NOTE_BAR_ORANGE, "#FF8242"}, {IDI_NOTE_BAR_RED, "#FF0000"},
        {IDI_NOTE_BAR_BLUE, "#0000FF"},  {IDI_NOTE_BAR_YELLOW, "#FFFF00"}, {IDI_NOTE_BAR_AQUA, "#00FFFF"},
    };
    // Sized from the colour table, so a new row there needs no other change here.
    static std::array<std::string, std::size(swatchColours)> swatches;
    for (std::size_t i = 0; i < swatches.size(); ++i) {
        // Stored in the static array before c_str() is taken: the address of a temporary's text
        // would not outlive the statement.
        swatches[i] = SwatchSvg(swatchColours[i].colour);
        RegisterIcon(swatchColours[i].id, {swatches[i].c_str(), 40, 14});
    }
}

}  // namespace kiv
