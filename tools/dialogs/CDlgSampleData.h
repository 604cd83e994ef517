#pragma once
// The sample-phrase library: the user picks one of twenty styles and one of its five phrases
// (intro, A, fill-in, B, ending), chooses which of the four parts (bass, drums, two
// accompaniments) to take and into which of the song's tracks each goes, listens, and saves the
// phrase at the song's current position; each save moves the position to the phrase's end, so
// saves in a row lie back to back. The phrases are Standard MIDI Files in the data directory's
// "Sample Data" folder (NN/<id>.mid), read into a scratch song that a player of the dialog's own
// plays.
//
// The conductor maps and the track-id counter are program-wide and every read of a phrase
// replaces them, so the dialog keeps the song's own (as the saves have left them) and puts them
// back after each read; only while a phrase plays do the maps hold the phrase's. Each change of
// them holds the song's lock and the scratch song's, so neither player's threads see it half
// done. The song's events change under the document's edit primitives, without undo registers:
// the sample-data command wraps the whole dialog in one.
//
// User-interface thread.
#include <array>
#include <memory>
#include <vector>

#include "CBeatMap.h"
#include "CDialog.h"
#include "CTempoMap.h"

class CKivDoc;
class CKivSong;
class CMidiTrack;
class CSimplePlayer;
class CWndNotifyTarget;

class CDlgSampleData : public CDialog {
public:
    enum : UINT {
        IDD = 156,
        IDC_STYLE = 1013,
        IDC_PHRASE = 1068,
        IDC_BASS = 1021,
        IDC_DRUMS = 1022,
        IDC_ACC1 = 1023,
        IDC_ACC2 = 1024,
        IDC_BASS_TRACK = 3257,
        IDC_DRUM_TRACK = 1282,  // the name of the song's track with id 9
        IDC_ACC1_TRACK = 3259,
        IDC_ACC2_TRACK = 3260,
        IDC_SAVE = 1261,
        IDC_LISTEN = 1262,
    };
    static constexpr int kStyles = 20;
    static constexpr int kKinds = 5;  // intro, A, B, fill-in, ending
    static constexpr int kParts = 4;  // bass, drums, accompaniment 1, accompaniment 2
    static constexpr int kDrumTrackId = 9;

    struct SStyle {
        const char* name;
        const char* ids[kKinds];  // in the kind order intro, A, B, fill-in, ending
    };
    static const std::array<SStyle, kStyles> kStyleTable;

    // The choices that outlive the dialog for the run of the program.
    struct SRemembered {
        int style = 0;
        int phrase = 0;
        std::array<bool, kParts> parts{true, true, true, true};
        std::array<int, 3> destinations{1, 2, 3};  // bass, accompaniment 1, accompaniment 2
    };
    static SRemembered& Remembered();

    // The phrase file of a style (0-based) and id.
    static CString PhrasePath(int style, const char* id);

    // The document whose song takes the phrases; the dialog is modal on the main window.
    explicit CDlgSampleData(CKivDoc& document, CWnd* parent = nullptr);
    ~CDlgSampleData() override;

    BOOL OnInitDialog() override;
    // Close (and Esc): the choices remembered; IDOK once a save was made, else IDCANCEL.
    void OnCancel() override;

    // Whether a save changed the song (the command then records its undo step).
    bool HasChangedSong() const { return m_bSongChanged; }
    bool IsPlaying() const { return m_bPlaying; }
    CKivSong* GetScratchSong() const { return m_pScratch.get(); }

private:
    // The program-wide state a phrase's read replaces.
    struct SConductor {
        std::vector<BYTE> tempo;  // the maps' records
        std::vector<BYTE> beats;
        std::vector<BYTE> keys;
        int nextTrackId = 0;
        void Take();
        void Put() const;
    };

    void OnStyleChange();
    void OnPartClick(UINT id);
    void OnDestinationChange();
    void OnSave();
    void OnListen();
    LRESULT OnPlayerNotify(WPARAM code, LPARAM value);

    void FillPhrases();
    // The selected phrase into the scratch song, the song's conductor state put back; false
    // (the scratch song untouched when the file is missing) when it cannot be read.
    bool LoadPhrase();
    // Message 412, then the dialog ends as Close ends it: saves made stay.
    void FailLoad();
    void UpdateButtons();
    void EnableControls(bool on);
    void Remember();
    bool PartOn(int part) const;
    // The song's track a part goes into (null: none); the drum part's is the first drum track,
    // else the track with id 9.
    CMidiTrack* Destination(int part) const;
    void CopyPart(int part, int pos, int len);
    void StopPlayer();

    CKivDoc& m_document;
    CKivSong& m_song;
    std::unique_ptr<CKivSong> m_pScratch;
    std::unique_ptr<CSimplePlayer> m_pPlayer;
    std::unique_ptr<CWndNotifyTarget> m_pListener;
    SConductor m_songState;    // the song's, as the last save left it
    // The conductor maps of the phrase read last.
    CTempoMap m_phraseTempo;
    CBeatMap m_phraseBeats;
    bool m_bPlaying = false;
    bool m_bSavedOnce = false;
    bool m_bSongChanged = false;
};
