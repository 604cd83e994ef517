// The program's toolbars (their buttons and our own images, 16 x 15 each) and its icon.
#include "KivResourceIds.h"
#include "UiResources.h"

namespace {

// The argument is turned into text, not evaluated, so it has to be a plain number: 144 gives
// width="144", but 9*16 would give width="9*16" and a constant's name would appear as that name.
// The macro only opens the element, and each strip closes it with its own "</svg>".
#define KIV_SVG_STRIP(width) "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" #width "\" height=\"15\">"
// The argument is the cell's left edge in pixels, not its index, so the third picture is
// KIV_CELL(32). The group opened here is closed by the </g> at the end of each drawing. Without
// that, the next cell would nest and the offsets add up: cell 32 inside an open cell 16 would land
// at 48. A group does not clip either, so a shape wider than 16 runs into the neighbouring
// button's picture.
#define KIV_CELL(i) "<g transform=\"translate(" #i ",0)\">"

// A 0 is a gap between groups and has no picture in the strip. Pictures are therefore counted over
// the commands alone: ID_EDIT_CUT is at array index 4, but one gap comes before it, so its picture
// is number 3, at x = 48.
constexpr UINT kFileButtons[] = {
    ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
    ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_FILE_PRINT,
};
// Nine commands at 16 pixels each make the width of 144. The cells have to follow the order of
// kFileButtons without its gaps, so inserting a button means moving the later offsets and widening
// the strip. The pieces join into one literal at compile time. A raw string ends at the first
// parenthesis followed by a quote, so a drawing with such a pair inside needs a custom delimiter,
// as the ellipse in kAppIconSvg has.
constexpr const char* kFileSvg = KIV_SVG_STRIP(144)
    // new: a page with a folded corner
    KIV_CELL(0) R"(<path d="M3.5 1.5h6l3 3v9h-9z" fill="#fff" stroke="#333"/><path d="M9.5 1.5v3h3" fill="none" stroke="#333"/></g>)"
    // open: a folder
    KIV_CELL(16) R"(<path d="M1.5 4.5h4l1 1h6v7h-11z" fill="#f0c040" stroke="#806010"/><path d="M1.5 12.5l2-5h11l-2 5z" fill="#f8d870" stroke="#806010"/></g>)"
    // save: a disk
    KIV_CELL(32) R"(<rect x="1.5" y="1.5" width="12" height="12" fill="#3060b0" stroke="#183060"/><rect x="4" y="2" width="7" height="4" fill="#e8e8e8"/><rect x="4" y="9" width="7" height="4" fill="#c0c0c0"/></g>)"
    // cut: scissors
    KIV_CELL(48) R"(<circle cx="4.5" cy="11" r="2" fill="none" stroke="#222" stroke-width="1.3"/><circle cx="10.5" cy="11" r="2" fill="none" stroke="#222" stroke-width="1.3"/><path d="M5.5 9.5L11 1M9.5 9.5L4 1" stroke="#444" stroke-width="1.2"/></g>)"
    // copy: two pages
    KIV_CELL(64) R"(<rect x="1.5" y="1.5" width="7" height="9" fill="#fff" stroke="#333"/><rect x="6.5" y="4.5" width="7" height="9" fill="#fff" stroke="#333"/><path d="M8 7h4M8 9h4M8 11h4" stroke="#6080c0"/></g>)"
    // paste: a clipboard
    KIV_CELL(80) R"(<rect x="2.5" y="2.5" width="10" height="11" fill="#c89850" stroke="#6a4a20"/><rect x="5" y="1" width="5" height="3" fill="#888"/><rect x="5.5" y="6.5" width="7" height="7" fill="#fff" stroke="#333"/></g>)"
    // undo and redo: curved arrows
    KIV_CELL(96) R"(<path d="M4 6h6a3.5 3.5 0 0 1 0 7h-4" fill="none" stroke="#2a5a2a" stroke-width="1.6"/><path d="M1 6l4-3.5v7z" fill="#2a5a2a"/></g>)"
    KIV_CELL(112) R"(<path d="M12 6h-6a3.5 3.5 0 0 0 0 7h4" fill="none" stroke="#2a5a2a" stroke-width="1.6"/><path d="M15 6l-4-3.5v7z" fill="#2a5a2a"/></g>)"
    // print: a printer
    KIV_CELL(128) R"(<rect x="4.5" y="1.5" width="7" height="5" fill="#fff" stroke="#333"/><rect x="1.5" y="6.5" width="13" height="5" fill="#a0a0a0" stroke="#333"/><rect x="4.5" y="10.5" width="7" height="4" fill="#fff" stroke="#333"/></g>)"
    "</svg>";

// The event list button has its own id, separate from ID_VIEW_EVENT_LIST. Both have the same text
// in the string table, so a change of wording has to be made in both entries.
constexpr UINT kEditorButtons[] = {ID_VIEW_SCORE, ID_VIEW_PIANO, ID_EVENT_LIST_BUTTON};
// With no gaps in the list, array index times 16 gives the offset directly. The frames start at
// 0.5 so that their one-pixel outline falls on whole pixels: 0.5 to 15.5 across, plus half a
// stroke on each side, fills exactly 0 to 16.
constexpr const char* kEditorSvg = KIV_SVG_STRIP(48)
    // score: a staff with a note
    KIV_CELL(0) R"(<rect x="0.5" y="0.5" width="15" height="14" fill="#fff" stroke="#555"/><path d="M1 3.5h14M1 6h14M1 8.5h14M1 11h14" stroke="#555" stroke-width="0.8"/><ellipse cx="6" cy="9.8" rx="2.2" ry="1.5" fill="#000"/><path d="M8 9.6V2" stroke="#000" stroke-width="1.1"/></g>)"
    // piano roll: keys and note bars
    KIV_CELL(16) R"(<rect x="0.5" y="0.5" width="15" height="14" fill="#fff" stroke="#555"/><rect x="1" y="1" width="4" height="13" fill="#fff" stroke="#555" stroke-width="0.6"/><path d="M1 4h2.5M1 7.5h2.5M1 11h2.5" stroke="#000" stroke-width="1.6"/><rect x="6" y="3" width="5" height="2" fill="#d04040"/><rect x="9" y="7" width="6" height="2" fill="#d04040"/><rect x="6" y="11" width="4" height="2" fill="#d04040"/></g>)"
    // event list: rows of a table
    KIV_CELL(32) R"(<rect x="0.5" y="0.5" width="15" height="14" fill="#fff" stroke="#555"/><rect x="1" y="1" width="14" height="3" fill="#7090d0"/><path d="M1 6.5h14M1 9.5h14M1 12.5h14M5.5 4v10" stroke="#555" stroke-width="0.7"/></g>)"
    "</svg>";

// Three editing tools come first, then the two selection units, with no gap between them. The
// position in this list alone decides which picture a button gets.
constexpr UINT kModeButtons[] = {ID_EDIT_ARROW, ID_EDIT_PENCIL, ID_EDIT_ERASER, ID_EDIT_BAR_UNIT, ID_EDIT_TRACK_UNIT};
// Five pictures of 16 pixels make 80. No background is drawn, so whatever a shape leaves open
// stays transparent.
constexpr const char* kModeSvg = KIV_SVG_STRIP(80)
    // arrow
    KIV_CELL(0) R"(<path d="M4 1v12l3-3 2 4.5 2-1-2-4.3h4z" fill="#fff" stroke="#000" stroke-linejoin="round"/></g>)"
    // pencil
    KIV_CELL(16) R"(<path d="M2 13l1-4 8-8 3 3-8 8z" fill="#f0c040" stroke="#5a4010"/><path d="M2 13l1-4 3 3z" fill="#f0d8b0" stroke="#5a4010"/><path d="M10 2l3 3" stroke="#d06060" stroke-width="2"/></g>)"
    // eraser
    KIV_CELL(32) R"(<path d="M1.5 10.5l6-6 6 4-4.5 4.5h-4z" fill="#f0a0b0" stroke="#703040"/><path d="M1.5 10.5l3.5 2.5h4" fill="none" stroke="#703040"/><path d="M7.5 4.5l6 4" stroke="#703040"/></g>)"
    // bar unit: a bar between two bar lines, marked
    KIV_CELL(48) R"(<rect x="3" y="2" width="10" height="11" fill="#a8c8f0"/><path d="M2.5 1v13M13.5 1v13" stroke="#000" stroke-width="1.2"/><path d="M3 5h10M3 7.5h10M3 10h10" stroke="#506080" stroke-width="0.6"/></g>)"
    // track unit: a whole row marked
    KIV_CELL(64) R"(<rect x="0.5" y="5.5" width="15" height="4" fill="#a8c8f0" stroke="#305080"/><path d="M0.5 2.5h15M0.5 12.5h15" stroke="#888"/></g>)"
    "</svg>";

// The square stop picture belongs to ID_PLAY_STOP_RETURN, whose text says that the cursor goes
// back to where playing began. Plain ID_PLAY_STOP is a separate command and has no button here.
constexpr UINT kPlayerButtons[] = {
    ID_PLAY_TO_HEAD, ID_PLAY_PREV_BAR, ID_PLAY_TOGGLE, ID_PLAY_STOP_RETURN, ID_PLAY_NEXT_BAR, ID_PLAY_TO_END, 0,
    ID_PLAY_RECORD, ID_PLAY_LOOP, ID_PLAY_SOUND_OFF,
};
// The gap comes after six commands, so ID_PLAY_RECORD, at array index 7, takes picture 6 at x =
// 96. ID_PLAY_TOGGLE has just one picture, the triangle, and none for the playing state.
constexpr const char* kPlayerSvg = KIV_SVG_STRIP(144)
    // to the head: |<<
    KIV_CELL(0) R"(<rect x="2" y="3" width="2" height="9" fill="#203040"/><path d="M9 3v9l-5-4.5zM14 3v9l-5-4.5z" fill="#203040"/></g>)"
    // back one bar: <<
    KIV_CELL(16) R"(<path d="M8 3v9l-5.5-4.5zM14 3v9l-5.5-4.5z" fill="#203040"/></g>)"
    // play
    KIV_CELL(32) R"(<path d="M4 2v11l9-5.5z" fill="#208030"/></g>)"
    // stop
    KIV_CELL(48) R"(<rect x="3.5" y="3" width="9" height="9" fill="#203040"/></g>)"
    // forward one bar: >>
    KIV_CELL(64) R"(<path d="M2 3v9l5.5-4.5zM8 3v9l5.5-4.5z" fill="#203040"/></g>)"
    // to the end: >>|
    KIV_CELL(80) R"(<path d="M2 3v9l5-4.5zM7 3v9l5-4.5z" fill="#203040"/><rect x="12" y="3" width="2" height="9" fill="#203040"/></g>)"
    // record
    KIV_CELL(96) R"(<circle cx="8" cy="7.5" r="4.5" fill="#d02020" stroke="#701010"/></g>)"
    // loop: two arrows in a circle
    KIV_CELL(112) R"(<path d="M3 7.5a5 4 0 0 1 9-2.5" fill="none" stroke="#204080" stroke-width="1.5"/><path d="M13 3v4h-4z" fill="#204080"/><path d="M13 7.5a5 4 0 0 1-9 2.5" fill="none" stroke="#204080" stroke-width="1.5"/><path d="M3 12v-4h4z" fill="#204080"/></g>)"
    // sound off: a loudspeaker crossed out
    KIV_CELL(128) R"(<path d="M1.5 5.5h3l4-3.5v11l-4-3.5h-3z" fill="#808080" stroke="#303030"/><path d="M10 5l4.5 5M14.5 5L10 10" stroke="#c02020" stroke-width="1.6"/></g>)"
    "</svg>";

// The locator's and the grid bar's buttons give their places to controls; their images never show.
constexpr UINT kLocatorButtons[] = {ID_LOCATOR_FIELD, ID_LOCATOR_SPIN};
// Has two entries like kLocatorButtons, which is what lets both bars share one blank strip.
constexpr UINT kGridButtons[] = {ID_GRID_SHOW, ID_GRID_UNIT_LIST};
// Two empty cells of 16 pixels, so it is 32 wide with nothing drawn. A third button on either bar
// would need a strip of 48. New strips have to be written above the #undef lines that follow, as
// the macros end there.
constexpr const char* kBlankPairSvg = KIV_SVG_STRIP(32) "</svg>";

#undef KIV_CELL
#undef KIV_SVG_STRIP

// The program's icon: a note on a staff in a rounded square.
constexpr const char* kAppIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
    R"(<rect x="2" y="2" width="60" height="60" rx="12" fill="#1f4e8c"/>)"
    R"(<path d="M8 20h48M8 28h48M8 36h48M8 44h48M8 52h48" stroke="#dce6f5" stroke-width="2"/>)"
    R"svg(<ellipse cx="27" cy="44" rx="8" ry="6" transform="rotate(-20 27 44)" fill="#ffd24a"/>)svg"
    R"(<path d="M34 42V12l12 6" fill="none" stroke="#ffd24a" stroke-width="4" stroke-linecap="round"/></svg>)";

}  // namespace

namespace kiv {

// The resource objects built here are temporaries that end with each call, but the button lists
// and SVG texts they refer to are constants that last as long as the program.
void RegisterKivToolBars()
{
    // 16 and 15 are the size of one button's picture, not of the strip. The 15 repeats the height
    // fixed in KIV_SVG_STRIP and the 16 is the step between cells, so a new size has to be changed
    // in all these places.
    RegisterToolBar(IDR_FILE_TOOLBAR, SToolBarResource{kFileButtons, 16, 15, kFileSvg});
    RegisterToolBar(IDR_EDITOR_TOOLBAR, SToolBarResource{kEditorButtons, 16, 15, kEditorSvg});
    // Nothing checks that a list and its strip belong together: kModeButtons with kEditorSvg would
    // still compile, with five buttons facing three pictures.
    RegisterToolBar(IDR_MODE_TOOLBAR, SToolBarResource{kModeButtons, 16, 15, kModeSvg});
    RegisterToolBar(IDR_PLAYER_TOOLBAR, SToolBarResource{kPlayerButtons, 16, 15, kPlayerSvg});
    RegisterToolBar(IDR_LOCATOR_TOOLBAR, SToolBarResource{kLocatorButtons, 16, 15, kBlankPairSvg});
    RegisterToolBar(IDR_GRID_TOOLBAR, SToolBarResource{kGridButtons, 16, 15, kBlankPairSvg});
    // Registered as a single bitmap, not as a strip, so 64 by 64 is the whole picture and has to
    // agree with the width and height written in kAppIconSvg.
    RegisterBitmap(IDB_APP_ICON, SBitmapResource{kAppIconSvg, 64, 64});
}

}  // namespace kiv
