#pragma once
// Copies the mixer's values into the song or the song's into the mixer: the master volume and,
// per track, volume (controller 7), pan (10), reverb (91), chorus (93) and delay (94). Three
// openers: the master strip for every track (mode 0), a channel strip for its track (mode 1) and
// a TAB strip for its string tracks (mode 2).
//
// The opener fills the records (and the member list, the master value) before DoModal and calls
// Apply after OK. Mixer to song writes control changes (and a master-volume event) at the song's
// position as one undo step. Song to mixer only reads the song: for each track the last value of
// each controller up to the position (the channel's live value, or the General MIDI default,
// before any), sent at once to the track's port; Apply then answers TRUE and the opener takes
// the records back. A value whose box is not ticked carries bit 15 in its record and takes no
// part either way.
//
// The ticked boxes and the direction are remembered for the run of the program.
// User-interface thread.
#include "CString.h"
#include "CToolTipDlg.h"
#include "KivResourceIds.h"

#include <array>

class CKivDoc;
class CMidiTrack;

class CDlgCopyValues : public CToolTipDlg {
public:
    enum : UINT {
        IDD = 174,
        // The boxes' tips are the strings of their ids.
        IDC_MASTER_VOLUME = IDS_MASTER_VOLUME_TIP,
        IDC_TRACK_VOLUME = IDS_TRACK_VOLUME_TIP,
        IDC_CHORUS = IDS_CHORUS_TIP,
        IDC_REVERB = IDS_REVERB_TIP,
        IDC_DELAY = IDS_DELAY_TIP,
        IDC_PAN = IDS_PAN_TIP,
        IDC_TO_SONG = 1016,
        IDC_TO_MIXER = 1017,
    };
    enum EMode { MODE_ALL_TRACKS = 0, MODE_TRACK = 1, MODE_TAB_GROUP = 2 };
    // The values of a record, in the mixer's order.
    enum EValue { VALUE_VOLUME = 0, VALUE_REVERB, VALUE_CHORUS, VALUE_DELAY, VALUE_PAN, VALUE_COUNT };
    // Every track a mixer strip shows: ids 0 to 16.
    static constexpr int kTracks = 17;
    static constexpr int kGroupMembers = 6;
    static constexpr WORD kNoPart = 0x8000;
    using Record = std::array<WORD, VALUE_COUNT>;

    // What outlives the dialog: the boxes (all ticked at first) and the direction (mixer to song).
    struct SChoices {
        bool masterVolume = true;
        std::array<bool, VALUE_COUNT> values{true, true, true, true, true};
        bool toSong = true;
    };
    static SChoices& Choices();

    // The document whose song the values go to or come from (the main frame's active one).
    explicit CDlgCopyValues(CKivDoc* document, CWnd* parent = nullptr);

    // Before DoModal: the mode, the track of mode 1 (its index, 0 for track 1) and the track's or
    // the group's name for the title.
    void SetTarget(int mode, int trackIndex, const char* name);
    BOOL OnInitDialog() override;
    // After IDOK: copies in the remembered direction; TRUE when the values came from the song
    // (the records and the master value are then the opener's to take), FALSE otherwise.
    BOOL Apply();

    // The controller of a record value.
    static int ControllerOf(int value);

    std::array<Record, kTracks> m_records{};
    // The string tracks of a TAB group by id; -1 for an empty place.
    std::array<int, kGroupMembers> m_members{-1, -1, -1, -1, -1, -1};
    int m_nMaster = 100;  // 0..127

private:
    void OnBox(UINT id);
    void OnDirection(UINT id);
    void UpdateOk();
    bool MasterChosen() const;
    // The track of an index 0 to 16 when it is a MIDI track, else null.
    CMidiTrack* MidiTrackAt(int index) const;
    // Sets bit 15 on the values whose boxes are not ticked.
    void Mark(int index);

    void WriteAllTracks();
    // True when it wrote a value. withHint tells the views (the track over the position);
    // ownUndo makes it one undo step of the track.
    bool WriteTrack(int index, bool withHint, bool ownUndo);
    bool PlaceValueEvents(CMidiTrack& track, int tick, const Record& record);
    void WriteTabGroup();
    void ReadAllTracks();
    void ReadTrack(int index);

    CKivDoc* m_pDocument;
    int m_nMode = MODE_ALL_TRACKS;
    int m_nTrackIndex = 0;
    CString m_strName;
};
