// The palette sheet over a real document: the pages and tabs of each mode, a page made the first
// time it is shown, playing disabling the whole sheet, the input item only from the note page,
// closing it, its place on the screen.
#include "PaletteFixture.h"

#include "CWinApp.h"
#include "Desktop.h"

namespace {

class PaletteSheet : public PaletteFixture {};

TEST_F(PaletteSheet, EachModeShowsItsPagesAndDisablesTheOthersTabs)
{
    // Create makes the window without showing it, and of the three pages only the first gets a
    // window at this point.
    ASSERT_TRUE(Palette().Create(&m_owner, DWORD(-1), 0));
    EXPECT_TRUE(Palette().IsCreated());
    EXPECT_FALSE(Palette().IsShown()) << "shown by the caller";
    EXPECT_NE(Notes().m_hWnd, nullptr) << "the page chosen first";
    EXPECT_EQ(Chords().m_hWnd, nullptr) << "made when first shown";
    EXPECT_EQ(Events().m_hWnd, nullptr);

    struct Step {
        int mode;
        int active;
        bool tabs[3];
    } steps[] = {
        {3, 2, {false, false, true}},
        {2, 0, {true, false, false}},
        {1, 0, {true, true, false}},
        {3, 2, {false, false, true}},
        {1, 0, {true, true, false}},  // from the event page the note page comes back
    };
    for (const Step& step : steps) {
        m_frame.editorKind = step.mode;
        // TRUE means that the mode changed. No two neighbouring steps share a mode, so every call
        // here has to report a change.
        EXPECT_TRUE(Palette().SetMode(step.mode));
        EXPECT_EQ(Palette().GetMode(), step.mode);
        EXPECT_EQ(Palette().GetActiveIndex(), step.active) << "mode " << step.mode;
        for (int tab = 0; tab < 3; ++tab)
            EXPECT_EQ(TabEnabled(tab), step.tabs[tab]) << "mode " << step.mode << " tab " << tab;
        EXPECT_EQ(Palette().GetTabControl()->GetCurSel(), step.active) << "mode " << step.mode;
    }
    // No step makes the chord page the active one, yet it has its window by now, unlike just after
    // Create.
    EXPECT_NE(Chords().m_hWnd, nullptr) << "made once to take its request";
    EXPECT_NE(Events().m_hWnd, nullptr);
    EXPECT_TRUE(Notes().IsWindowEnabled());
    EXPECT_TRUE(Chords().IsWindowEnabled());

    // The chord page the user chose in the score stays when the score frame comes back.
    ClickTab(1);
    EXPECT_EQ(Palette().GetActiveIndex(), 1);
    // Mode 1 otherwise opens page 0, as the steps above show. Asking for it again must return
    // FALSE and leave page 1 alone, or the user would lose the chosen page.
    EXPECT_FALSE(Palette().SetMode(1)) << "the mode in force";
    EXPECT_EQ(Palette().GetActiveIndex(), 1);
    // A click on a disabled tab does nothing.
    ClickTab(2);
    EXPECT_EQ(Palette().GetActiveIndex(), 1);
}

TEST_F(PaletteSheet, WithoutAWindowItAnswersNothing)
{
    EXPECT_FALSE(Palette().SetMode(2));
    EXPECT_EQ(Palette().GetInputItem(), nullptr);
    EXPECT_FALSE(Palette().IsNoteValueChosen());
    // These three calls return nothing to check. They must simply pass without a window and, as
    // the next lines show, must not create one.
    Palette().OnSelectionChanged(&Song());
    Palette().SetScoreInputMethod(1);
    Palette().EnableAll(FALSE, 1);
    EXPECT_EQ(Notes().m_hWnd, nullptr);
    EXPECT_FALSE(Palette().IsShown());
}

TEST_F(PaletteSheet, PlayingDisablesTheWholeSheetAndTheOtherScoreTab)
{
    Open(1);
    // With the chord page in front, the note tab is the one not in use, so the test sees whether
    // EnableAll reaches the tab as well as the active page.
    ClickTab(1);
    ASSERT_EQ(Palette().GetActiveIndex(), 1);
    Palette().EnableAll(FALSE, 1);
    // The casts give the three different page classes one element type; without them the braced
    // list would have no type to deduce.
    for (CPropertyPage* page : {static_cast<CPropertyPage*>(&Notes()), static_cast<CPropertyPage*>(&Chords()),
                                static_cast<CPropertyPage*>(&Events())})
        EXPECT_FALSE(page->IsWindowEnabled());
    EXPECT_FALSE(Palette().GetTabControl()->IsWindowEnabled());
    EXPECT_FALSE(TabEnabled(0)) << "the note tab goes with the sheet";
    EXPECT_FALSE(Enabled(Chords(), CPaletteChordInputPage::IDC_SAVE));

    Palette().EnableAll(TRUE, 1);
    EXPECT_TRUE(Chords().IsWindowEnabled());
    EXPECT_TRUE(TabEnabled(0));
    EXPECT_TRUE(Enabled(Chords(), CPaletteChordInputPage::IDC_SAVE));
    EXPECT_TRUE(Palette().GetTabControl()->IsWindowEnabled());
}

TEST_F(PaletteSheet, OnlyTheNotePageGivesAnInputItem)
{
    Open(1);
    // The caller owns the event it gets, so it goes into a unique_ptr at once. The calls further
    // down expect nullptr and have nothing to free.
    std::unique_ptr<CMidiEvent> note(Palette().GetInputItem());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetKind(), MEK_NOTE);
    EXPECT_EQ(note->GetLength(), 480);
    EXPECT_EQ(note->GetB(), 100);
    EXPECT_TRUE(Palette().IsNoteValueChosen());

    ClickTab(1);
    EXPECT_EQ(Palette().GetInputItem(), nullptr) << "the chord page";
    EXPECT_FALSE(Palette().IsNoteValueChosen());
    SwitchTo(3);
    EXPECT_EQ(Palette().GetInputItem(), nullptr) << "the event page";
}

TEST_F(PaletteSheet, ThePagesAnnounceThemselvesAndTheChordPageTakesTheArrow)
{
    Open(1);
    // Opening the sheet sends messages of its own, so both records are emptied to leave just what
    // the tab clicks cause.
    m_view.updates.clear();
    m_host->commands.clear();
    ClickTab(1);
    EXPECT_EQ(m_host->commands, std::vector<UINT>{kArrow});
    EXPECT_EQ(m_doc->GetEditTool(), EDIT_TOOL_ARROW);
    ClickTab(0);
    // The parentheses around the vector keep the commas of its list from splitting the macro's
    // arguments.
    EXPECT_EQ(m_host->commands, (std::vector<UINT>{kArrow, kPencil})) << "back from the chord page: the pencil";
    // A page change sends hint 29 with the index of the new page: 1 for the first click, 0 for the
    // second.
    EXPECT_EQ(PaletteHints(), (std::vector<std::pair<int, int>>{{29, 1}, {29, 0}}));
}

TEST_F(PaletteSheet, ClosingTellsTheViewsAndLeavesTheArrowTool)
{
    Open(2);
    // The pencil is set first, so that finding the arrow below proves that closing the sheet
    // changed the tool.
    m_doc->SetEditTool(kPencil);
    m_view.updates.clear();
    m_host->commands.clear();
    Palette().DestroyWindow();
    EXPECT_EQ(PaletteHints(), (std::vector<std::pair<int, int>>{{30, 0}}));
    EXPECT_EQ(m_host->commands, std::vector<UINT>{kArrow});
    EXPECT_EQ(m_doc->GetEditTool(), EDIT_TOOL_ARROW);
    EXPECT_FALSE(Palette().IsCreated());
    EXPECT_FALSE(Palette().IsShown());
    // Mode 0 stands for no mode in force. Because closing resets it, SetMode(2) further down
    // counts as a change and returns TRUE, although the sheet was in mode 2 before.
    EXPECT_EQ(Palette().GetMode(), 0);

    // Made again: the tabs are the new window's, all of them enabled until the mode says.
    ASSERT_TRUE(Palette().Create(&m_owner, DWORD(-1), 0));
    EXPECT_TRUE(TabEnabled(1));
    EXPECT_TRUE(Palette().SetMode(2));
    EXPECT_FALSE(TabEnabled(1));
}

TEST_F(PaletteSheet, OpensAtTheLowerRightOfTheMainWindowOrWhereItWasLeft)
{
    // A fixed work area keeps the result independent of the real screen. The hook outlives the
    // sheet, so the test takes it away again at its end.
    kiv::SetWorkAreaHook([] { return CRect(0, 0, 1366, 768); });
    // A place remembered from an earlier run would win over the default one, so it is deleted
    // before the first opening.
    m_app->DeleteProfileSection("Tool:Palette");
    m_owner.MoveWindow(100, 50, 900, 700);
    Open(2);
    // Placed once more when shown, with the frame the window system gave it.
    CRect client, palette;
    // GetClientRect counts from the window's own corner, while GetWindowRect gives screen
    // coordinates; the conversion makes the two comparable. With a client right edge at 980, the
    // palette has to end at 962.
    m_owner.GetClientRect(&client);
    m_owner.ClientToScreen(&client);
    Palette().GetWindowRect(&palette);
    EXPECT_EQ(palette.right, client.right - 16 - 2) << "clear of the vertical scroll bar";
    EXPECT_EQ(palette.bottom, client.bottom - 16 - 2) << "clear of the horizontal scroll bar (no status bar)";

    // The size stays the same, so only the position differs from the default. Closing and opening
    // again must bring back exactly this corner.
    Palette().MoveWindow(200, 150, palette.Width(), palette.Height());
    Palette().DestroyWindow();
    Open(2);
    Palette().GetWindowRect(&palette);
    EXPECT_EQ(palette.TopLeft(), CPoint(200, 150));
    kiv::SetWorkAreaHook(nullptr);
}

}  // namespace
