// The mixer over a document with the in-memory ports: what its master controls and its strips
// send through the player, what they show of the channels, the record, mute and solo boxes, the
// TAB strip driving its members, the player's notices, the copy-values buttons and the keys.
#include "CDlgCopyValues.h"
#include "CDlgMixerTab.h"
#include "CKivCmdStack.h"
#include "CPart.h"
#include "CPortEntry.h"
#include "MixerFixture.h"

#include <QMouseEvent>

#include <algorithm>

namespace {

using namespace kiv::test;

// Adds input helpers to the fixture for driving the controls with Qt events. The tests rely on
// Sends() handing over just what was sent since its previous call: one that checks a controller
// and later expects Sends() to be empty would otherwise still find the earlier messages.
class MixerWindow : public MixerFixture {
protected:
    // Drags the knob by the pixels right of its centre, as the user does.
    static void DragKnob(CSkinAngleCtrl& knob, int dx)
    {
        // The press lands on the knob's centre, and the tests treat the resulting value as a
        // matter of where the pointer ends, not of where the knob stood: 10 pixels right gives 83
        // on a strip's pan and on the master's chorus alike, 20 pixels gives 103.
        SendMouse(&knob, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(7, 7));
        const QPoint to(7 + dx, 7);
        // Qt reports a move with no causing button and the held ones in the separate buttons
        // state, so the left button belongs in the second of the two button arguments.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(knob.GetWidget()->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        // sendEvent delivers before it returns, so the event can live on the stack.
        QApplication::sendEvent(knob.GetWidget(), &move);
        SendMouse(&knob, QEvent::MouseButtonRelease, Qt::LeftButton, to);
    }
    static void DoubleClick(CWnd& control) { SendMouse(&control, QEvent::MouseButtonDblClick, Qt::LeftButton, QPoint(7, 7)); }
    // The sends whose controller is the number (any channel), as hex "Bn cc vv".
    static std::vector<std::string> OfController(const std::vector<std::string>& sends, int controller)
    {
        // Room for two hex digits and the terminator, enough for a MIDI controller number: 91
        // becomes "5B".
        char cc[3];
        std::snprintf(cc, sizeof(cc), "%02X", controller);
        std::vector<std::string> found;
        // In "B3 5B 67" the controller's digits start at index 3. The length test comes first, so
        // shorter messages such as a two-byte program change drop out before substr could throw on
        // them.
        for (const std::string& s : sends)
            if (s.size() == 8 && s[0] == 'B' && s.substr(3, 2) == cc)
                found.push_back(s);
        return found;
    }
    static void PressKey(CWnd& wnd, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const char* text = "")
    {
        // Press and release go straight to the control's widget, with the text the key would type;
        // Esc is sent with the default empty text.
        SendKey(wnd.GetWidget(), QEvent::KeyPress, KeyStroke{key, mods, QString::fromUtf8(text)});
        SendKey(wnd.GetWidget(), QEvent::KeyRelease, KeyStroke{key, mods, QString::fromUtf8(text)});
    }
};

TEST_F(MixerWindow, AStripPerMidiTrackUnderTheMasterStripTheWindowGrowingByEach)
{
    ASSERT_EQ(m_mixer->GetStrips().size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Strip(i)->GetTrack()->GetId(), i);
        EXPECT_EQ(TopOf(Strip(i)), 20 + 20 * i) << i;
        // The rectangles are half open: strip 0 covers rows 20 to 39 below the master strip, strip
        // 15 ends at 340, which is also the client height expected below.
        EXPECT_EQ(m_mixer->GetSlot(i).rect, CRect(0, 20 + 20 * i, 418, 40 + 20 * i)) << i;
        EXPECT_TRUE(Strip(i)->IsActive()) << "every strip is active after a build";
    }
    CRect client;
    m_mixer->GetClientRect(&client);
    EXPECT_EQ(client.Height(), 20 + 16 * 20);
    EXPECT_EQ(Strip(0)->m_name.GetWindowText(), Track(0)->GetName());
    EXPECT_TRUE(m_mixer->IsActive());

    // Groups track ids 10 to 15. Ids count from zero and the labels from one, hence "Tr11 - Tr16"
    // on the strip. From here strip indexes and track ids differ, since the TAB strip takes index
    // 10 and pushes the string tracks' strips down by one, so track 12 is looked up with StripOf.
    MakeTabGroup(10);
    ASSERT_EQ(m_mixer->GetStrips().size(), 17u);
    auto* tab = dynamic_cast<CDlgMixerTab*>(Strip(10));
    ASSERT_NE(tab, nullptr) << "the TAB strip before its string tracks' strips";
    EXPECT_EQ(tab->GetMembers().size(), 6u);
    EXPECT_EQ(tab->m_name.GetWindowText(), "TAB Tr11 - Tr16");
    EXPECT_EQ(tab->m_tone.GetWindowText(), " ");
    EXPECT_TRUE(StripOf(12)->IsStringTrack());
    m_mixer->GetClientRect(&client);
    EXPECT_EQ(client.Height(), 20 + 17 * 20);

    m_mixer->SetDocument(nullptr);
    EXPECT_TRUE(m_mixer->GetStrips().empty());
    m_mixer->GetClientRect(&client);
    EXPECT_EQ(client.Height(), 20) << "back to the master strip";
}

TEST_F(MixerWindow, AStripSendsEachMoveOnItsChannelAndAnInactiveOneNothing)
{
    CDlgMixerTrackMod* strip = Strip(3);
    DragKnob(strip->m_pan, 10);
    EXPECT_EQ(strip->m_pan.GetValue(), 83);
    EXPECT_EQ(strip->GetValue(CDlgMixerTrackMod::VALUE_PAN), 83);
    // B3 is a control change on the channel with index 3, 0A is controller 10 (pan) and 53 is 83.
    // Comparing the whole list also proves that press, move and release together send one message.
    EXPECT_EQ(OfController(Sends(), 10), std::vector<std::string>{"B3 0A 53"});

    DragKnob(strip->m_reverb, 20);
    DoubleClick(strip->m_reverb);
    // 67 is 103 from the drag, 28 is 40 from the double click.
    EXPECT_EQ(OfController(Sends(), 91), (std::vector<std::string>{"B3 5B 67", "B3 5B 28"})) << "back to 40, sent";
    EXPECT_EQ(strip->m_reverb.GetValue(), 40);

    Click(&strip->m_active, QPoint(5, 5));
    EXPECT_FALSE(strip->IsActive());
    EXPECT_FALSE(strip->m_pan.IsWindowEnabled());
    // The scroll message is sent to the strip directly, as if the knob had moved, so it gets past
    // the disabled control and checks that the strip's own handler refuses to send.
    strip->SendMessage(WM_HSCROLL, MAKELONG(SB_THUMBPOSITION, 20), LPARAM(strip->m_pan.m_hWnd));
    DoubleClick(strip->m_chorus);
    EXPECT_TRUE(Sends().empty()) << "an inactive strip sends nothing";
    Click(&strip->m_active, QPoint(5, 5));
    EXPECT_TRUE(strip->IsActive());
}

TEST_F(MixerWindow, TheMasterControlsSendToEveryChannelAndAnInactiveMixerNothing)
{
    // The pointer ends at x = -23, outside the knob, and the drag still counts because the events
    // go to the widget itself.
    DragKnob(m_mixer->m_reverb, -30);
    ASSERT_EQ(OfController(Sends(), 91).size(), 16u) << "every channel of the open port";
    DoubleClick(m_mixer->m_reverb);
    const std::vector<std::string> reverb = OfController(Sends(), 91);
    ASSERT_EQ(reverb.size(), 16u) << "back to 40 on every channel";
    // The first message is for channel 0, and the chorus check below finds channel 15 last, so a
    // master move goes out in channel order.
    EXPECT_EQ(reverb.front(), "B0 5B 28");
    EXPECT_EQ(m_mixer->m_reverb.GetValue(), 40);
    EXPECT_EQ(Strip(0)->GetValue(CDlgMixerTrackMod::VALUE_REVERB), 40);

    DragKnob(m_mixer->m_chorus, 10);
    const std::vector<std::string> chorus = OfController(Sends(), 93);
    ASSERT_EQ(chorus.size(), 16u);
    EXPECT_EQ(chorus.back(), "BF 5D 53");
    EXPECT_EQ(Strip(5)->GetValue(CDlgMixerTrackMod::VALUE_CHORUS), 83) << "the strips read their channels again";

    Click(&m_mixer->m_active, QPoint(5, 5));
    ASSERT_FALSE(m_mixer->IsActive());
    EXPECT_FALSE(Strip(0)->IsActive());
    EXPECT_FALSE(m_mixer->m_pan.IsWindowEnabled());
    // As with a single strip, these messages go around the disabled knobs and test the mixer's
    // handler itself.
    m_mixer->SendMessage(WM_HSCROLL, MAKELONG(SB_THUMBPOSITION, 10), LPARAM(m_mixer->m_pan.m_hWnd));
    m_mixer->SendMessage(WM_HSCROLL, MAKELONG(SB_THUMBPOSITION, 30), LPARAM(m_mixer->m_volume.m_hWnd));
    EXPECT_TRUE(Sends().empty()) << "an inactive mixer sends nothing";
}

TEST_F(MixerWindow, TheTempoAndTranspositionKnobsSendWhatTheirPointersSay)
{
    // The knob is a pointer to member, so one loop serves both. Fully anticlockwise is 230 and
    // fully clockwise 129: the range runs clockwise through the wrap at north, and the larger
    // bearing is the lower end.
    struct Case {
        const char* name;
        CSkinAngleCtrl CDlgMixer::*knob;
        int bearing;
        WPARAM notice;
        LPARAM value;
    } cases[] = {
        {"the tempo at its start", &CDlgMixer::m_tempo, mixer::kTempoStartBearing, PLAYER_NOTIFY_TEMPO_SCALE, 100},
        {"the tempo fully anticlockwise", &CDlgMixer::m_tempo, 230, PLAYER_NOTIFY_TEMPO_SCALE, 10},
        {"the transposition at its start", &CDlgMixer::m_transpose, mixer::kTransposeStartBearing, PLAYER_NOTIFY_TRANSPOSE, 0},
        {"the transposition fully anticlockwise", &CDlgMixer::m_transpose, 230, PLAYER_NOTIFY_TRANSPOSE, -12},
        {"the transposition fully clockwise", &CDlgMixer::m_transpose, 129, PLAYER_NOTIFY_TRANSPOSE, 12},
    };
    for (const Case& c : cases) {
        CSkinAngleCtrl& knob = (*m_mixer).*(c.knob);
        // Drops the notices of the previous case; otherwise the wait below could be satisfied by
        // an old notice of the same kind.
        m_notices.Take();
        knob.SetBearing(c.bearing);
        // The position in the message is 0 in every case while the expected values differ, so the
        // mixer has to take the value from the knob's pointer.
        m_mixer->SendMessage(WM_HSCROLL, MAKELONG(SB_THUMBPOSITION, 0), LPARAM(knob.m_hWnd));
        // A fatal check, because the search below dereferences its result without testing for the
        // end.
        ASSERT_TRUE(m_notices.WaitFor(c.notice)) << c.name;
        const auto notices = m_notices.Take();
        const auto it = std::find_if(notices.begin(), notices.end(), [&](const auto& n) { return n.first == c.notice; });
        EXPECT_EQ(it->second, c.value) << c.name;
    }
}

TEST_F(MixerWindow, TheStripsShowTheChannelsToneFromThePortsDefinition)
{
    CPortEntry* entry = GetPortEntry(0);
    struct Case {
        const char* name;
        int id;
        int msb, lsb, program;  // -1: the bank bytes stay unset
        const char* label;
    } cases[] = {
        {"unset bank bytes: the name alone", 2, -1, -1, 1, "亮钢琴"},
        {"a bank: the name and the bank", 3, 0, 1, 5, "A&&B(0:1)"},
        {"the drum track: its drum set", 9, 120, 0, 8, "房间组(120:0)"},
        {"a tone without a name: the bank alone", 4, 8, 2, 7, "(8:2)"},
    };
    // The expected "A&&B" has its ampersand doubled because a single one in a label's text marks
    // the next letter as a mnemonic.
    for (const Case& c : cases) {
        if (c.msb < 0)
            entry->SetProgram(Track(c.id)->GetChannel(), c.program);
        else
            entry->SetBankProgram(Track(c.id)->GetChannel(), c.msb, c.lsb, c.program);
        // Even without the force flag an active strip takes up the new tone; the pan knob further
        // down does not follow its channel that way.
        m_mixer->UpdateStrips(FALSE);
        EXPECT_EQ(StripOf(c.id)->m_tone.GetWindowText(), c.label) << c.name;
    }
    // An active strip keeps what its user set; the force flag makes it follow the channel.
    entry->SetController(Track(2)->GetChannel(), 10, 20);
    // The port now holds 20, but the strip is active and not forced, so its knob stays at 64.
    m_mixer->UpdateStrips(FALSE);
    EXPECT_EQ(StripOf(2)->m_pan.GetValue(), 64);
    m_mixer->UpdateStrips(TRUE);
    EXPECT_EQ(StripOf(2)->m_pan.GetValue(), 20);
}

// The drum track's strip shows the drum set its song selects at its start: before the song plays,
// while the channel still holds what the devices' reset left, and after it stopped, the channel
// holding what the play sent. A set the tone definition does not name is shown by its number.
TEST_F(MixerWindow, TheDrumTrackShowsTheSetItsSongSelectsBeforeAndAfterPlaying)
{
    CMidiTrack* drums = Track(9);
    const int channel = drums->GetChannel();
    struct Case {
        const char* name;
        int program;
        const char* label;
    } cases[] = {
        {"a set the definition names", 8, "房间组(120:0)"},
        {"a set it does not name", 16, "鼓组 16(120:0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bank select (controllers 0 and 32) precedes the program change because in MIDI a bank
        // takes effect with the next program change. The second case inserts into the same track
        // at the same tick, so its program 16 has to win over the first case's 8.
        for (CMidiEvent* event : {new CMidiEvent(0, channel, 0, MEK_CONTROL_CHANGE, 0, 120, 0, 0),
                                  new CMidiEvent(0, channel, 0, MEK_CONTROL_CHANGE, 32, 0, 0, 0),
                                  new CMidiEvent(0, channel, 0, MEK_PROGRAM_CHANGE, c.program, 0, 0, 0)})
            ASSERT_TRUE(Song().InsertTrackEvent(drums, event));
        // The reset removes what the previous case sent to the channel, so the label checked next
        // has to come from the song.
        m_pEntry->ResetGM();
        m_mixer->UpdateStrips(FALSE);
        EXPECT_EQ(StripOf(9)->m_tone.GetWindowText(), CString(c.label)) << "before playing";
        Notify(PLAYER_NOTIFY_STARTED);
        // What the play sends at the start, the bank's LSB unset as a device reset leaves it.
        m_pEntry->Send(CMidiEvent(0, channel, 0, MEK_CONTROL_CHANGE, 0, 120, 0, 0));
        // The label is still expected to end in "(120:0)" although no LSB was sent: an unset LSB
        // reads as 0 there.
        m_pEntry->Send(CMidiEvent(0, channel, 0, MEK_PROGRAM_CHANGE, c.program, 0, 0, 0));
        Notify(PLAYER_NOTIFY_POSITION, 1920);
        Notify(PLAYER_NOTIFY_STOPPED);
        EXPECT_EQ(StripOf(9)->m_tone.GetWindowText(), CString(c.label)) << "after playing";
    }
}

TEST_F(MixerWindow, TheDrumTrackTakesNoRecordTargetAndAnotherTrackIsTheOnlyOne)
{
    CDlgMixerTrackMod* drum = StripOf(9);
    CRect box;
    drum->m_record.GetWindowRect(&box);
    EXPECT_EQ(box.Size(), CSize(15, 16)) << "the empty face, larger than the box";
    Click(&drum->m_record, QPoint(5, 5));
    EXPECT_FALSE(Track(9)->IsRecord());
    EXPECT_FALSE(drum->m_record.GetCheck());

    Click(&StripOf(4)->m_record, QPoint(5, 5));
    EXPECT_TRUE(Track(4)->IsRecord());
    Click(&StripOf(6)->m_record, QPoint(5, 5));
    EXPECT_TRUE(Track(6)->IsRecord());
    EXPECT_FALSE(Track(4)->IsRecord()) << "one record target at a time";
    EXPECT_FALSE(StripOf(4)->m_record.GetCheck()) << "the other strips show it";
    // Three record boxes were clicked, but the drum track's click changed nothing and refreshes
    // nothing, which leaves one refresh each for tracks 4 and 6.
    EXPECT_EQ(std::count(m_frame.calls.begin(), m_frame.calls.end(), "RefreshTrackList"), 2);

    Click(&StripOf(5)->m_mute, QPoint(5, 5));
    EXPECT_TRUE(Track(5)->IsMuted());
    Click(&StripOf(7)->m_solo, QPoint(5, 5));
    EXPECT_TRUE(Track(7)->IsSolo());
    EXPECT_TRUE(Song().IsSoloActive());
    // Mute and solo update just the row of their own track, while moving the record target alters
    // two tracks and refreshes the list.
    EXPECT_EQ(m_frame.updatedTrackRows, (std::vector<int>{5, 7}));
}

TEST_F(MixerWindow, ATabStripDrivesItsMembersAndItsHeldVolumeButtonRepeats)
{
    MakeTabGroup(10);
    auto* tab = dynamic_cast<CDlgMixerTab*>(Strip(10));
    ASSERT_NE(tab, nullptr);
    // Has to exist before the button is pressed, so that the repeat timer runs on this clock and
    // moves only with Advance.
    kiv::CManualTimers timers;
    for (CDlgMixerTrackMod* member : tab->GetMembers())
        member->StoreValue(CDlgMixerTrackMod::VALUE_VOLUME, 120);
    // One member sits three steps below the limit, which makes it the one that ends the repeat for
    // the whole group.
    tab->GetMembers()[3]->StoreValue(CDlgMixerTrackMod::VALUE_VOLUME, 124);
    const auto volumes = [&] {
        std::vector<int> v;
        for (CDlgMixerTrackMod* member : tab->GetMembers())
            v.push_back(member->GetValue(CDlgMixerTrackMod::VALUE_VOLUME));
        return v;
    };
    // The simulated press alone does not tell the program that the button stays down, so the held
    // state is set separately, and it is cleared before the release is sent.
    HoldLeftButton(true);
    SendMouse(&tab->m_volumeUp, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 8));
    EXPECT_EQ(volumes(), (std::vector<int>{121, 121, 121, 125, 121, 121})) << "one step at once";
    timers.Advance(499);
    EXPECT_EQ(volumes()[0], 121);
    timers.Advance(1);
    EXPECT_EQ(volumes()[0], 122) << "again after 500 ms";
    timers.Advance(50);
    EXPECT_EQ(volumes()[0], 123) << "then every 50 ms";
    // Enough time for ten more repeats, yet nothing moves: the steps at 0, 500 and 550 ms took the
    // fourth member from 124 to 127. The others stop at 123 with it, so the differences between
    // members survive.
    timers.Advance(500);
    EXPECT_EQ(volumes(), (std::vector<int>{123, 123, 123, 127, 123, 123})) << "stops when a member reaches 127";
    EXPECT_FALSE(timers.IsSet(tab, CDlgMixerTab::TIMER_UP_REPEAT));
    HoldLeftButton(false);
    SendMouse(&tab->m_volumeUp, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 8));
    const std::vector<std::string> sent = OfController(Sends(), 7);
    // Three steps for six members make 18 messages. The last is for channel 15 with 7B, which is
    // 123.
    EXPECT_EQ(sent.size(), 6u * 3) << "each member sends its steps";
    EXPECT_EQ(sent.back(), "BF 07 7B");

    HoldLeftButton(true);
    SendMouse(&tab->m_volumeDown, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 8));
    HoldLeftButton(false);
    SendMouse(&tab->m_volumeDown, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(10, 8));
    timers.Advance(1000);
    EXPECT_EQ(volumes(), (std::vector<int>{122, 122, 122, 126, 122, 122})) << "released before the repeat: one step";

    // A TAB knob sends what its pointer says to every member: bearing 232 is 0 there.
    tab->m_pan.SetBearing(232);
    // The message carries position 1 but the members receive 0, so the value comes from the
    // pointer here too.
    tab->SendMessage(WM_HSCROLL, MAKELONG(SB_THUMBPOSITION, 1), LPARAM(tab->m_pan.m_hWnd));
    EXPECT_EQ(OfController(Sends(), 10), (std::vector<std::string>{"BA 0A 00", "BB 0A 00", "BC 0A 00", "BD 0A 00", "BE 0A 00", "BF 0A 00"}));
    for (CDlgMixerTrackMod* member : tab->GetMembers())
        EXPECT_EQ(member->m_pan.GetValue(), 0);

    Click(&tab->m_mute, QPoint(5, 5));
    for (int id = 10; id < 16; ++id)
        EXPECT_TRUE(Track(id)->IsMuted()) << id;
    // The string tracks of a group record together, unlike separate tracks, where a new target
    // replaces the old one.
    Click(&tab->m_record, QPoint(5, 5));
    for (int id = 10; id < 16; ++id)
        EXPECT_TRUE(Track(id)->IsRecord()) << "every string records " << id;
    // Refresh makes the strip read its members again, so the check has to come from their record
    // state and not just from the click.
    tab->Refresh();
    EXPECT_TRUE(tab->m_record.GetCheck());
}

TEST_F(MixerWindow, PlayingDisablesTheCopyButtonsAndStoppingEnablesThemWithTheMetersAtZero)
{
    // Track 1 plays at volume 100 and full expression, centred.
    m_pEntry->SetController(0, 7, 100);
    m_pEntry->SetController(0, 11, 127);
    m_pEntry->SetController(0, 10, 64);
    Track(0)->StartLevel(100);
    m_mixer->UpdateMeters();
    EXPECT_GT(m_mixer->m_meterLeft.GetLevel(), 0);
    EXPECT_EQ(Strip(0)->GetLevel(), 62);
    EXPECT_EQ(m_mixer->m_meterLeft.GetLevel(), m_mixer->m_meterRight.GetLevel()) << "a centred mix";
    // Clears the track's level before the start notice, so that nothing is left sounding when the
    // meters are expected at 0.
    Track(0)->ResetPlayState();

    Notify(PLAYER_NOTIFY_STARTED);
    EXPECT_FALSE(m_mixer->m_copy.IsWindowEnabled());
    for (CDlgMixerTrackMod* strip : m_mixer->GetStrips())
        EXPECT_FALSE(strip->m_copy.IsWindowEnabled());
    EXPECT_EQ(m_mixer->m_meterLeft.GetLevel(), 0);
    Track(0)->StartLevel(100);
    Notify(PLAYER_NOTIFY_POSITION, 480);
    // The same level, volume and expression as before the start, so the same 62.
    EXPECT_EQ(Strip(0)->GetLevel(), 62) << "the lamps follow each position";
    Track(0)->ResetPlayState();
    Notify(PLAYER_NOTIFY_STOPPED);
    EXPECT_TRUE(m_mixer->m_copy.IsWindowEnabled());
    for (CDlgMixerTrackMod* strip : m_mixer->GetStrips())
        EXPECT_TRUE(strip->m_copy.IsWindowEnabled());
    EXPECT_EQ(m_mixer->m_meterLeft.GetLevel(), 0);
    EXPECT_EQ(m_mixer->m_meterRight.GetLevel(), 0);
    EXPECT_EQ(Strip(0)->GetLevel(), 0);
}

TEST_F(MixerWindow, EscSpaceAndSPlayAndStopAsEverywhere)
{
    CDlgMixerTrackMod* strip = Strip(2);
    strip->m_pan.SetFocus();
    // The keys go to a knob inside a strip, not to the mixer window, so the shortcuts have to work
    // while a child control has the focus.
    PressKey(strip->m_pan, Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_TRUE(m_notices.WaitFor(PLAYER_NOTIFY_STARTED));
    EXPECT_TRUE(m_doc->GetPlayer()->IsPlaying());
    PressKey(strip->m_pan, Qt::Key_Escape);
    EXPECT_FALSE(m_doc->GetPlayer()->IsPlaying()) << "Esc stops";
    // Esc would by default cancel a Windows dialog, so the mixer has to handle it first.
    EXPECT_TRUE(m_mixer->IsWindowVisible()) << "and does not close the mixer";

    PressKey(strip->m_pan, Qt::Key_Space, Qt::ControlModifier, " ");
    EXPECT_FALSE(m_doc->GetPlayer()->IsPlaying()) << "Space with a modifier does nothing";
    // The active track is 4 while the focus is on strip 2, which shows that S follows the song's
    // active track and not the focused strip.
    Song().SetActiveTrack(Track(4));
    PressKey(strip->m_pan, Qt::Key_S, Qt::NoModifier, "s");
    EXPECT_TRUE(m_doc->GetPlayer()->IsPlaying()) << "S plays the active track alone";
    EXPECT_EQ(Song().GetSingleTrackId(), 4);
    // Ends the playback started by S, so the player is not left running when the fixture is torn
    // down.
    m_doc->GetPlayer()->Stop();
}

TEST_F(MixerWindow, AStripsCopyButtonTakesTheSongsValuesBack)
{
    // The choices outlive the dialog and are shared by whoever opens it, so the test resets them
    // at the start, between its halves and at its end.
    CDlgCopyValues::Choices() = {};
    CDlgCopyValues::Choices().toSong = false;
    CMidiTrack* track = Track(3);
    ASSERT_TRUE(Song().InsertTrackEvent(track, new CMidiEvent(0, 3, 0, MEK_CONTROL_CHANGE, 91, 77, 0, 0)));
    const CString title = CString("Tr4的") + track->GetName() + "采样";
    // Queued before the click, because the dialog is modal and the click returns only after
    // something has closed it. The title is captured by value, and its "Tr4" is track id 3 counted
    // from one.
    QueueDialogScript([title](CDialog& d) {
        EXPECT_EQ(d.GetWindowText(), title) << "for the strip's track";
        d.SendMessage(WM_COMMAND, IDOK);
    });
    Click(&Strip(3)->m_copy, QPoint(5, 5));
    EXPECT_EQ(Strip(3)->GetValue(CDlgMixerTrackMod::VALUE_REVERB), 77);
    EXPECT_EQ(Strip(3)->m_reverb.GetValue(), 77);
    // 4D is 77, the value inserted into the song: the copy moves the knob and also sends to the
    // channel.
    EXPECT_EQ(OfController(Sends(), 91), std::vector<std::string>{"B3 5B 4D"});

    // Mixer to song from the master strip: one undo step with every track's values.
    CDlgCopyValues::Choices() = {};
    // Gives track 1 a pan of 83 that the song does not hold yet, so finding it there later proves
    // the copy.
    DragKnob(Strip(1)->m_pan, 10);
    QueueDialogScript([](CDialog& d) { d.SendMessage(WM_COMMAND, IDOK); });
    const int before = m_doc->GetUndoStack()->GetCount();
    Click(&m_mixer->m_copy, QPoint(5, 5));
    // A single entry for all the tracks, so one undo takes the whole copy back.
    EXPECT_EQ(m_doc->GetUndoStack()->GetCount(), before + 1);
    bool written = false;
    // Searches every part of the track for controller 10 with value 83; the tick is left open, so
    // the check does not say where the event was written.
    for (const auto& part : Track(1)->GetParts())
        for (const auto& [tick, event] : part.second->GetEvents())
            if (auto* e = dynamic_cast<CMidiEvent*>(event); e && e->GetKind() == MEK_CONTROL_CHANGE && e->GetA() == 10)
                written = written || e->GetB() == 83;
    EXPECT_TRUE(written) << "the strip's pan went into its track";
    CDlgCopyValues::Choices() = {};
}

}  // namespace
