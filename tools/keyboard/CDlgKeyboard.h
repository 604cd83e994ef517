#pragma once
// The keyboard tool "键盘工具": an on-screen piano (CPianoKeyCtrl) played with the mouse or the
// computer keyboard. Every key sounds at once on the input track's port and channel (the song's
// current track, or its record track while recording). By the input method chosen the keys also
// enter notes at the song position, of the length chosen on the input palette:
//   0 confirm once:        keys toggle; the chord shows selected and Save writes it (one undo
//                          step) and moves the position past it;
//   1 direct:              each key writes one note (one undo step) and steps the position on;
//   2 only while playing:  a note shows only while its key is held (the default).
// While the song plays the keys only sound, and while it records (the tool shown when recording
// began) they are captured, stamped with the tick that sounds at that moment, into the buffer the
// main frame moves into the take. User-interface thread; the player's notices arrive as messages.
#include "CDialog.h"
#include "CEventList.h"
#include "CPianoKeyCtrl.h"
#include "CWindowPlacementSaver.h"
#include "STickRange.h"

#include <memory>

class CKivDoc;
class CKivSong;
class CMidiTrack;
class CObject;
class CSimplePlayer;
class CStUndoRegisterTrack;
class CView;
class CWndNotifyTarget;

class CDlgKeyboard : public CDialog {
public:
    enum : UINT {
        IDD = 233,
        IDC_PIANO = 1058,
        IDC_CONFIRM_ONCE = 3262,
        IDC_DIRECT = 3263,
        IDC_WHILE_PLAYING = 3264,
        IDC_AUDITION = 3265,
        IDC_SAVE = 3266,
        IDC_OCTAVE_DOWN = 1056,
        IDC_OCTAVE_UP = 1057,
        IDC_OCTAVE_LOW = 1582,
        IDC_OCTAVE_HIGH = 1583,
        IDT_AUDITION = 3265,
        ID_CLOSE_COMMAND = 33106,
    };
    enum EInputMethod : int { INPUT_CONFIRM_ONCE = 0, INPUT_DIRECT = 1, INPUT_WHILE_PLAYING = 2 };
    static constexpr int kMinOctave = 1;
    static constexpr int kMaxOctave = 9;
    // A recorded key held longer becomes tied notes of this length.
    static constexpr int kLongestNote = 1920;

    CDlgKeyboard();
    ~CDlgKeyboard() override;

    // Unless a saved placement puts it elsewhere: centred over the parent, its top at the
    // parent's middle.
    BOOL Create(UINT idd, CWnd* parent) override;
    void SetDocument(CKivDoc* document);
    void OnDocUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    // When recording ends: the tick reached; the buffer is emptied when the window is hidden.
    int ResetInputPosition();
    CEventList& GetNoteBuffer() { return m_buffer; }

    // The track the keys sound on and write into: null takes the record track while recording,
    // else the song's current track.
    void SetTrack(CMidiTrack* track);
    CMidiTrack* GetTrack() const { return m_pTrack; }
    int GetInputMethod() const { return m_nInputMethod; }
    int GetInputTick() const { return m_nInputTick; }
    int GetOctave() const { return m_nOctave; }
    CPianoKeyCtrl& GetPiano() { return m_piano; }
    // The window is the active one (its last activation notice).
    bool IsActive() const { return m_bActive; }
    // The computer key's piano key (0-19), -1 for a key that plays none; consumed: the key goes
    // no further than the tool.
    static int KeyOfVirtualKey(UINT vk, bool* consumed = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnCancel() override;
    void OnOK() override {}

protected:
    void OnDestroy() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnClose() override;
    void OnTimer(UINT_PTR id) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;

private:
    LRESULT OnPianoKeyDown(WPARAM note, LPARAM control);
    LRESULT OnPianoKeyUp(WPARAM note, LPARAM control);
    LRESULT OnPlayerNotify(WPARAM code, LPARAM value);
    void PlayKey(int note, int length);
    void OnConfirmOnce();
    void OnDirect();
    void OnWhilePlaying();
    void OnSave();
    void OnAudition();
    void OnOctaveDown();
    void OnOctaveUp();

    void SetOctaveLabels(int octave);
    void ChangeOctave(int delta);
    void UpdateCaption();
    void BeginTake();
    void CommitNotes(BOOL provisional);
    void EndTake(BOOL emptyBuffer);
    void SilenceAll(BOOL releaseKeys);
    void EnableTakeButtons(BOOL enable);
    void ClearEditorSelection();
    STickRange BufferRange() const;
    // The tick a key is played against now: while recording, the tick that sounds at this moment
    // (as recorded MIDI input is stamped); otherwise the song position.
    int PlayingTick() const;
    CSimplePlayer* GetPlayer() const;
    void Listen(CSimplePlayer* player);
    bool IsRecording() const;

    CPianoKeyCtrl m_piano;
    int m_nOctave = CPianoKeyCtrl::kDefaultOctave;
    CKivDoc* m_pDocument = nullptr;
    CKivSong* m_pSong = nullptr;
    CMidiTrack* m_pTrack = nullptr;
    CSimplePlayer* m_pListened = nullptr;
    std::unique_ptr<CWndNotifyTarget> m_pListener;
    int m_nInputTick = 0;
    std::unique_ptr<CStUndoRegisterTrack> m_pTake;
    int m_nRecording = 0;
    int m_nInputMethod = INPUT_WHILE_PLAYING;
    CWindowPlacementSaver m_placement;
    CEventList m_buffer;
    bool m_bActive = false;
    HWND m_hPlaceOver = nullptr;
};
