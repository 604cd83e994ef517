#pragma once
// The guitar tool "吉他工具": a fretboard on which the user sets the fret of each of the six
// strings (or marks a string not played), picks a chord shape by root and quality, sets a strum
// delay per string, and strums the strings with the mouse. Save writes the chord into the six
// string tracks of the song's TAB group at the song position, one note a played string with the
// palette's note length and the string's delay as its start offset, as one undo step; Audition
// writes it for a moment, plays the bars around it with only the string tracks heard, and takes it
// back. While the song records, the strings played are captured per string (stamped with the tick
// that sounds at that moment) for the main frame's take. User-interface thread; the player's
// notices arrive as window messages.
#include "CDialog.h"
#include "CEventList.h"
#include "CRect.h"
#include "CWindowPlacementSaver.h"
#include "STickRange.h"

#include <array>
#include <memory>

class CBitmap;
class CKivDoc;
class CKivSong;
class CMidiTrack;
class CObject;
class CSimplePlayer;
class CSliderCtrl;
class CView;
class CWndNotifyTarget;

class CDlgGuitar : public CDialog {
public:
    enum : UINT {
        IDD = 191,
        IDC_FRETBOARD = 1868,
        IDC_ROOT_C = 1354,  // to 1360: C D E F G A B
        IDC_ROOT_B = 1360,
        IDC_SHARP = 1370,
        IDC_FLAT = 1371,
        IDC_MAJOR = 1372,
        IDC_MINOR = 1373,
        IDC_SET_FRET = 1374,
        IDC_SET_MUTED = 1375,
        IDC_DELAY_FIRST = 1861,  // to 1866: strings 1 to 6
        IDC_RISING = 104,
        IDC_FALLING = 105,
        IDC_SAVE = 1377,
        IDC_AUDITION = 1378,
        ID_CLOSE_COMMAND = 33107,
    };
    static constexpr int kStrings = 6;
    static constexpr BYTE kNotPlayed = 0xFF;
    static constexpr int kFrets = 22;
    static constexpr int kOpenNotes[kStrings] = {64, 59, 55, 50, 45, 40};
    // The fretboard picture's geometry: fret n lies between edges n - 1 and n; string s's band
    // is y 60 + 12 (s - 1) to 72 + 12 (s - 1); its line is the y the strum crosses.
    static constexpr int kFretEdges[kFrets + 1] = {3, 46, 88, 128, 166, 204, 238, 272, 304, 334, 364, 390,
                                                   415, 440, 462, 484, 505, 524, 543, 560, 577, 592, 608};
    static constexpr int kStringLines[kStrings] = {64, 78, 90, 101, 113, 125};
    static constexpr int kBandTop = 60;
    static constexpr int kBandHeight = 12;
    static constexpr int kStrumLeft = 4;
    static constexpr int kStrumRight = 640;
    // A string struck with the mouse sounds this long.
    static constexpr int kStrumLength = 1920;
    static constexpr int kLongestNote = 1920;
    // Captured notes go to this grid when recording ends.
    static constexpr int kCaptureGrid = 60;
    using Frets = std::array<BYTE, kStrings>;
    // Rows 0-11 the major shapes of C to B, 12-23 the minor ones; strings 1 to 6.
    static const Frets kChordShapes[24];

    CDlgGuitar();
    ~CDlgGuitar() override;

    // Unless a saved placement puts it elsewhere: centred on the parent, its bottom on the
    // parent's status bar.
    BOOL Create(UINT idd, CWnd* parent) override;
    void SetDocument(CKivDoc* document);
    void OnDocUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    // When recording ends: the captured notes go onto the grid (kept only when every string
    // track records); returns the song position.
    int CollectRecordedNotes();
    CMidiTrack* GetStringTrack(int string) const { return m_tracks[std::size_t(string)]; }
    CEventList& GetStringNotes(int string) { return *m_buffers[std::size_t(string)]; }

    // root -1 reads the root radio; the accidental and the quality come from the controls.
    void SelectChord(int root);
    int GetChordIndex() const { return m_nChord; }
    const Frets& GetFrets() const { return m_frets; }
    void SetFrets(const Frets& frets);
    // The string's delay slider (string 0-5).
    CSliderCtrl* GetDelaySlider(int string) const;
    // The strum test of one point of the pointer's path (fretboard coordinates): 1-6 a string
    // crossed, -1 above the strings, 7 below, -2 nothing.
    int StrumPoint(bool buttonDown, int x, int y);
    // Fret 1-22 and string 1-6 under the point (fretboard coordinates); false when none.
    static bool HitTestFret(CPoint p, int& fret, int& string);
    // Strings 1-6.
    void PlayString(int string, int length);
    void StopString(int string);
    bool IsSounding(int string) const { return (m_sounding[std::size_t(string - 1)] & 0x8000) != 0; }
    // Writes the chord into the string tracks over the range; the note length used (0 when the
    // palette offers no note value and nothing was written).
    int WriteChordToTracks(STickRange range);
    void LoadChordAtTick(int tick);
    STickRange GetChordRange() const { return m_range; }

    // The fretboard's mouse, in its own coordinates.
    void FretboardLButtonDown(CPoint p);
    void FretboardRButtonDown(CPoint p);
    void FretboardMouseMove(UINT flags, CPoint p);
    void PaintFretboard(CDC& dc);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnCancel() override;
    void OnOK() override {}

protected:
    void OnDestroy() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnHScroll(UINT code, UINT pos, CWnd* scrollBar) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnChordKey(UINT vk);

private:
    LRESULT OnPlayerNotify(WPARAM code, LPARAM value);
    void OnRootC();
    void OnRoot(UINT id);
    void OnAccidental(UINT id);
    void OnQuality();
    void OnRising();
    void OnFalling();
    void OnSave();
    void OnAudition();

    void SetStrumDelays(const int delays[kStrings]);
    void EnableSliders();
    void InvalidateMarks();
    CRect MarkRect(int string) const;
    bool IsButtonChecked(UINT id) const;
    void SetSaveState();
    bool CurrentTrackTakesChords() const;
    bool HasEditorView() const;
    CSimplePlayer* GetPlayer() const;
    void Listen(CSimplePlayer* player);
    int PlayingTick() const;
    void EmptyBuffers();

    class CFretboard;
    std::unique_ptr<CFretboard> m_pFretboard;
    signed char m_nChord = 0;
    Frets m_frets{0, 1, 0, 2, 3, kNotPlayed};
    std::unique_ptr<CBitmap> m_marks[2];
    std::unique_ptr<CBitmap> m_masks[2];
    CKivDoc* m_pDocument = nullptr;
    CKivSong* m_pSong = nullptr;
    CSimplePlayer* m_pListened = nullptr;
    std::unique_ptr<CWndNotifyTarget> m_pListener;
    std::array<CMidiTrack*, kStrings> m_tracks{};
    std::array<WORD, kStrings> m_sounding{};
    std::array<std::unique_ptr<CEventList>, kStrings> m_buffers;
    STickRange m_range;
    int m_nCurrentTick = 0;
    int m_nAllStringsRecord = 0;
    // The strum's last point and what it found there.
    CPoint m_lastPoint{-1, -1};
    UINT m_nLastFlags = 0;
    bool m_bLastButton = false;
    int m_nLastStrum = -2;
    bool m_bActive = false;
    HWND m_hPlaceOver = nullptr;
    CWindowPlacementSaver m_placement;

public:
    bool IsActive() const { return m_bActive; }
};
