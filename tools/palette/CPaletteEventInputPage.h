#pragma once
// The palette's page of single events ("插入事件"), the page of the event list: a position as
// measure, beat and tick, an event type and its values, inserted into the current track with one
// click as one undo step, the new event selected. The types follow the current track: MIDI
// tracks take notes, controllers, program changes, pitch-bend range and pitch bend; the tempo,
// time-signature and master-volume tracks their own events. A line under the fields names what is
// being prepared (the note value, the drum sound, the tone). The tie button ties as the note
// page's does.
//
// A value outside its field's range is written back limited (a number to the nearer end of the
// range) and nothing is inserted, except tempo and master volume, which are inserted limited.
//
// User-interface thread.
#include "CIconButton.h"
#include "CImageList.h"
#include "CPalettePage.h"
#include "CToolTipStatic.h"

class CMusicEvent;
class CTrack;

class CPaletteEventInputPage : public CPalettePage {
public:
    enum : UINT {
        IDD = 193,
        IDC_TIME_LABEL = 1300,
        IDC_MEASURE = 1301,
        IDC_MEASURE_SPIN = 1302,
        IDC_BEAT = 1303,
        IDC_BEAT_SPIN = 1304,
        IDC_TICK = 1305,
        IDC_TICK_SPIN = 1306,
        IDC_TYPE = 1308,
        IDC_VOLUME_LABEL = 1309,
        IDC_VOLUME = 1310,
        IDC_VOLUME_SPIN = 1311,
        IDC_TEMPO_LABEL = 1312,
        IDC_TEMPO = 1313,
        IDC_TEMPO_SPIN = 1314,
        IDC_BEAT_LABEL = 1315,
        IDC_NUMERATOR = 1316,
        IDC_SLASH = 1317,
        IDC_DENOMINATOR = 1318,
        IDC_KEY_LABEL = 1319,
        IDC_KEY = 1320,
        IDC_KEY_SPIN = 1321,
        IDC_GT_LABEL = 1322,
        IDC_GT = 1323,
        IDC_GT_SPIN = 1324,
        IDC_VALUE_LABEL = 1325,
        IDC_VALUE = 1326,
        IDC_VALUE_SPIN = 1327,
        IDC_INSERT = 1328,
        IDC_INFO = 1329,
        IDC_TYPE_LABEL = 1581,
        IDC_TIE = 1639,
    };
    // The modes: the current track's kind (drum and guitar-string tracks count as MIDI tracks).
    enum EMode : int { MODE_MIDI = 0, MODE_TEMPO = 5, MODE_BEAT = 7, MODE_VOLUME = 10, MODE_NONE = -1 };
    // The MIDI mode's types, in list order.
    enum EType : int {
        TYPE_REVERB, TYPE_CHORUS, TYPE_DELAY, TYPE_TRACK_VOLUME, TYPE_EXPRESSION, TYPE_PANPOT,
        TYPE_BANK_LSB, TYPE_BANK_MSB, TYPE_PROGRAM, TYPE_PB_RANGE, TYPE_PITCH_BEND, TYPE_NOTE, TYPE_COUNT,
    };

    CPaletteEventInputPage();

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    // The track the page inserts into (its id); the mode follows its kind.
    void SetCurrentTrack(int trackId);
    int GetCurrentTrackId() const { return m_nTrackId; }
    int GetMode() const { return m_nMode; }

protected:
    void OnVScroll(UINT code, UINT pos, CWnd* scrollBar) override;

private:
    LRESULT OnPaletteRequest(WPARAM request, LPARAM value);
    LRESULT OnEnable(WPARAM enable, LPARAM);
    CTrack* GetTrack() const;
    void ShowItem(UINT id, bool show);

    void ApplyMode();
    void EnablePositionFields(bool on);
    // The Key, Beat, Tempo and Volume groups share one place: the group shown, the others gone.
    void ShowGroup(UINT label, bool show);
    void NoteDefaults();
    void ClearValueFields();
    void UpdateTieButton();
    int GetType() const;
    void OnTypeChange();
    void OnInsert();
    void OnTie();
    void OnKeyEdit();
    void OnGateEdit();
    void OnValueEdit();
    void OnPositionEdit();

    // The spin's position within [low, high]. A position outside, or a text the spin refuses, is
    // written back limited (a number to the nearer end, another text to the fallback) and the
    // answer is false.
    bool ReadSpin(UINT spin, int low, int high, int fallback, int& value);
    // The position fields as a tick (each limited to its range, nothing written back).
    int GetFieldTick() const;
    // The event the fields describe, or null when a field had to be corrected.
    CMusicEvent* BuildEvent(int tick);
    void UpdateInfo();
    CString NoteInfo(int tick, int value) const;
    CString ProgramInfo(int tick, int value) const;

    int m_nTrackId = -1;
    int m_nMode = MODE_NONE;
    CToolTipStatic m_keyLabel;
    CToolTipStatic m_beatLabel;
    CToolTipStatic m_tempoLabel;
    CIconButton m_tie;
    CImageList m_images;
};
