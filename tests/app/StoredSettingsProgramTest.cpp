// What the program reads from its settings at a start is held to what it writes there itself: a
// damaged or edited settings file, holding a value at the ends of int, starts the program as its
// own values would, with no arithmetic on the value overflowing on the way.
#include "ProgramFixture.h"

#include "Desktop.h"
#include "EEditorKind.h"
#include "WindowPlacement.h"

#include <climits>

namespace kiv::test {
namespace {

// Every field of the document settings record stored at one value, and each as the start takes it.
struct RecordCase {
    const char* name;
    int stored;
    int inputMethod;
    int gridShown;
    int flag;  // the tools' and editors' open marks
    int editorKind;
    int gridSnap;
};

class StoredDocSettings : public ProgramFixture, public ::testing::WithParamInterface<RecordCase> {
protected:
    void PrepareProfile() override
    {
        CKivDocSettings record;
        for (int CKivDocSettings::*field :
             {&CKivDocSettings::scoreInputMethod, &CKivDocSettings::gridShown, &CKivDocSettings::paletteCreated,
              &CKivDocSettings::keyboardToolOpen, &CKivDocSettings::guitarToolOpen, &CKivDocSettings::scoreEditorOpen,
              &CKivDocSettings::pianoRollEditorOpen, &CKivDocSettings::eventListEditorOpen,
              &CKivDocSettings::activeEditorKind, &CKivDocSettings::gridSnap})
            record.*field = GetParam().stored;
        WriteSettingsRecord(record);
    }
};

TEST_P(StoredDocSettings, AreHeldToWhatTheProgramWrites)
{
    const RecordCase& c = GetParam();
    ASSERT_NE(Doc(), nullptr);
    // The grid toolbar and the views read them when the program is idle.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(Doc()->GetScoreInputMethod(), c.inputMethod);
    EXPECT_EQ(Doc()->GetGridShown(), c.gridShown);
    EXPECT_EQ(Doc()->GetGridSnap(), c.gridSnap);
    EXPECT_EQ(g_kivDocSettings.activeEditorKind, c.editorKind);
    for (int flag : {g_kivDocSettings.paletteCreated, g_kivDocSettings.keyboardToolOpen, g_kivDocSettings.guitarToolOpen,
                     g_kivDocSettings.scoreEditorOpen, g_kivDocSettings.pianoRollEditorOpen,
                     g_kivDocSettings.eventListEditorOpen})
        EXPECT_EQ(flag, c.flag);
    // The new song opens in the editor the record names, the score for any other value (the
    // editors the record marks open follow it).
    ASSERT_FALSE(EditorFrames().empty());
    EXPECT_EQ(EditorFrames().front()->GetEditorKind(), c.editorKind == EDITOR_NONE ? EDITOR_SCORE : c.editorKind);
}

INSTANTIATE_TEST_SUITE_P(Program, StoredDocSettings,
                         ::testing::Values(RecordCase{"IntMin", INT_MIN, 0, 0, 1, EDITOR_NONE, 1},
                                           RecordCase{"MinusOne", -1, 0, 0, 1, EDITOR_NONE, 1},
                                           RecordCase{"Zero", 0, 0, 0, 0, EDITOR_NONE, 1},
                                           RecordCase{"One", 1, 1, 1, 1, EDITOR_SCORE, 1},
                                           RecordCase{"Two", 2, 0, 2, 1, EDITOR_PIANO_ROLL, 2},
                                           RecordCase{"Three", 3, 0, 3, 1, EDITOR_EVENT_LIST, 3},
                                           RecordCase{"Four", 4, 0, 4, 1, EDITOR_NONE, 4},
                                           RecordCase{"Seven", 7, 0, 7, 1, EDITOR_NONE, 7},
                                           RecordCase{"Eight", 8, 0, 0, 1, EDITOR_NONE, 1},
                                           RecordCase{"IntMax", INT_MAX, 0, 0, 1, EDITOR_NONE, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The main window's stored place with its corners at the ends of int, where no X server puts a
// window, is no place: the window comes up on the screen as without one. A place the program
// could have stored, larger than the screen, comes back as it was.
struct PlacementCase {
    const char* name;
    RECT stored;
    bool kept;
};

class StoredMainWindowPlace : public ProgramFixture, public ::testing::WithParamInterface<PlacementCase> {
protected:
    void PrepareProfile() override
    {
        WINDOWPLACEMENT wp;
        wp.showCmd = SW_SHOWNORMAL;
        wp.ptMinPosition = {INT_MIN, INT_MAX};
        wp.ptMaxPosition = {INT_MAX, INT_MIN};
        wp.rcNormalPosition = GetParam().stored;
        ASSERT_TRUE(WritePlacement("WindowState-Summary", wp));
    }
};

TEST_P(StoredMainWindowPlace, BringsTheWindowUpOnTheScreen)
{
    CRect shown;
    Frame()->GetWindowRect(&shown);
    WINDOWPLACEMENT placed;
    ASSERT_TRUE(Frame()->GetWindowPlacement(&placed));
    EXPECT_EQ(CRect(placed.rcNormalPosition) == CRect(GetParam().stored), GetParam().kept);
    EXPECT_GT(shown.Width(), 0);
    EXPECT_GT(shown.Height(), 0);
    EXPECT_LE(shown.Width(), 32767);
    EXPECT_LE(shown.Height(), 32767);
    EXPECT_TRUE(IsOnAnyMonitor(shown)) << shown.left << "," << shown.top << " " << shown.Width() << "x" << shown.Height();
}

INSTANTIATE_TEST_SUITE_P(Program, StoredMainWindowPlace,
                         ::testing::Values(PlacementCase{"AllIntMin", {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, false},
                                           PlacementCase{"AllIntMax", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, false},
                                           PlacementCase{"FromIntMinToIntMax", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, false},
                                           PlacementCase{"FromIntMaxToIntMin", {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, false},
                                           PlacementCase{"FarLeftAndUp", {INT_MIN, INT_MIN, INT_MIN + 800, INT_MIN + 600}, false},
                                           PlacementCase{"FarRightAndDown", {INT_MAX - 800, INT_MAX - 600, INT_MAX, INT_MAX}, false},
                                           PlacementCase{"PastTheXServersReach", {-40000, 10, -39000, 600}, false},
                                           PlacementCase{"LargerThanTheScreen", {10, 20, 1410, 920}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv::test
