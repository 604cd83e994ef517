#pragma once
// The mixer's strip of one MIDI track: the track's number (its active box) and name, the
// channel's tone, a volume slider, knobs for pan and the reverb, chorus and variation sends, the
// mute, solo and record-target boxes, the copy-values button and the level lamp.
//
// Every move of a control is sent at once as a controller change on the track's port and channel
// through the document's player; nothing is written into the song (only the copy-values dialog
// does that). The strip keeps the five values it last showed or sent; while it is active a
// periodic refresh keeps them (the user's), otherwise they follow the channel. Mute and solo
// change the song's sound sources, the record box the record target.
//
// A press on the strip's bare background drags it up or down inside the mixer; when the drag
// ends the mixer re-checks the order of its strips. A string track of a TAB group (kind 2) is
// driven by its TAB strip: it looks dimmed, is not dragged on its own and takes no record target;
// the drum track (id 9) takes none either. User-interface thread.
#include "CLevelLampCtrl.h"
#include "CSkinAngleCtrl.h"
#include "CSkinButton.h"
#include "CSkinCheckbox.h"
#include "CSkinDialog.h"
#include "CSkinLabel.h"
#include "CSkinSlider.h"

#include <array>

class CDlgMixer;
class CFont;
class CKivDoc;
class CMidiTrack;
class CSimplePlayer;
class CTrack;

class CDlgMixerTrackMod : public CSkinDialog {
public:
    enum : UINT {
        IDD = 2852,
        IDC_ACTIVE = 1556,
        IDC_NAME = 1574,
        IDC_LAMP = 1004,
        IDC_COPY = 1557,
        IDC_VOLUME = 1554,
        IDC_PAN = 1560,
        IDC_MUTE = 1572,
        IDC_SOLO = 1573,
        IDC_RECORD = 1571,
        IDC_REVERB = 1563,
        IDC_CHORUS = 1564,
        IDC_VARIATION = 1565,
        IDC_TONE = 1575,
    };
    // The stored values, in the order of the copy-values dialog's records.
    enum EValue { VALUE_VOLUME = 0, VALUE_REVERB, VALUE_CHORUS, VALUE_VARIATION, VALUE_PAN, VALUE_COUNT };
    static constexpr int kDefaults[VALUE_COUNT] = {100, 40, 0, 0, 64};
    static constexpr int kControllers[VALUE_COUNT] = {7, 91, 93, 94, 10};
    // The drum track: it shows its drum set and takes no record target.
    static constexpr int kDrumTrackId = 9;

    explicit CDlgMixerTrackMod(CDlgMixer* mixer, UINT idd = IDD);
    ~CDlgMixerTrackMod() override;

    // Makes the strip's window inside the mixer.
    BOOL CreateStrip();

    // Reads the channel's state (the wanted one with reset, else the one last sent): the tone
    // label always; the values when reset or force is set or the strip is not active.
    virtual void UpdateFromChannel(BOOL reset, BOOL force);
    // Moves the slider and the knobs to the stored values.
    virtual void SyncControls();
    virtual void SetTrack(CTrack* track);
    virtual CTrack* GetTrack() const { return m_pTrack; }
    virtual void SetPlayer(CSimplePlayer* player) { m_pPlayer = player; }
    virtual CSimplePlayer* GetPlayer() const { return m_pPlayer; }
    // Feeds the level lamp.
    virtual void SetLevel(int level);
    virtual int GetLevel() const;
    virtual void SetActive(BOOL active);
    virtual BOOL IsActive() const { return m_bActive; }
    // The track's number, name, mute, solo and record boxes from the track.
    virtual void Refresh();
    // Takes the values of a copy-values record (a value with bit 15 set keeps the stored one).
    virtual void ApplyValues(const std::array<WORD, VALUE_COUNT>& values);
    // Enables or disables the copy-values button.
    virtual void EnableStrip(BOOL enable);
    virtual void SetRecordTarget(BOOL on);
    virtual void SetSolo(BOOL on);
    virtual void SetMute(BOOL on);
    virtual void SendVolume();
    virtual void SendReverb();
    virtual void SendChorus();
    virtual void SendVariation();
    virtual void SendPan();
    virtual void InitSkin();
    virtual void LayoutControls();

    int GetValue(EValue value) const { return m_values[value]; }
    // Stores a value (limited to 0..127) without sending it.
    void StoreValue(EValue value, int v);
    // Sends the stored value of the kind through the player.
    void SendValue(EValue value);
    // The track when it is a MIDI track, else null.
    CMidiTrack* GetMidiTrack() const;
    bool IsStringTrack() const;
    CDlgMixer* GetMixer() const { return m_pMixer; }
    CKivDoc* GetDocument() const;
    // The font of the strips' name and tone labels.
    static CFont& LabelFont();

    // The controls (the TAB strip has volume buttons in place of the slider).
    CSkinCheckbox m_active;
    CSkinLabel m_name;
    CLevelLampCtrl m_lamp;
    CSkinButton m_copy;
    CSkinSlider m_volume;
    CSkinAngleCtrl m_pan;
    CSkinCheckbox m_mute;
    CSkinCheckbox m_solo;
    CSkinCheckbox m_record;
    CSkinAngleCtrl m_reverb;
    CSkinAngleCtrl m_chorus;
    CSkinAngleCtrl m_variation;
    CSkinLabel m_tone;

    void PaintBackground(CDC* dc, CPoint origin) override;

protected:
    // The skin both kinds of strip share, with the active box's pictures.
    void InitCommonSkin(UINT activeNormal, UINT activePressed);
    // A string track's dimming mesh over the strip, the context's (0, 0) at origin.
    void PaintMesh(CDC* dc, CPoint origin);
    // A strip's controls (the TAB strip adds its own) and where they lie.
    static void BuildStripTemplate(CDialog& d);
    static std::span<const SControlPlace> TrackLayout();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnPaint() override;
    // Enter and Esc belong to the transport keys, not to ending the strip.
    void OnOK() override {}
    void OnCancel() override {}

    // The knob of a value (null for the volume), and the value of a knob.
    CSkinAngleCtrl* KnobOf(EValue value);
    int ValueOfKnob(UINT id) const;
    // The mute and solo boxes: the box of one and its state set in the song.
    enum ESoundBox { BOX_MUTE, BOX_SOLO };
    CSkinCheckbox& SoundBox(ESoundBox which) { return which == BOX_MUTE ? m_mute : m_solo; }
    void SetSoundState(ESoundBox which, BOOL on);
    // The mute, solo and record boxes' clicks.
    void OnMuteBox() { OnSoundBox(BOX_MUTE); }
    void OnSoloBox() { OnSoundBox(BOX_SOLO); }
    virtual void OnSoundBox(ESoundBox which);
    // The track's row in the main frame's track list shows the change.
    void RefreshTrackRow();
    virtual void OnRecordBox();
    virtual void OnActiveBox();
    virtual void OnCopyValues();
    // A knob double-clicked: back to its default, stored and sent.
    virtual void ResetKnob(EValue value);
    // A knob moved by the user.
    virtual void OnKnobMoved(EValue value, CSkinAngleCtrl& knob);

    CDlgMixer* m_pMixer;
    CTrack* m_pTrack = nullptr;
    CSimplePlayer* m_pPlayer = nullptr;
    BOOL m_bActive = FALSE;
    std::array<short, VALUE_COUNT> m_values{100, 40, 0, 0, 64};

private:
    // A moved strip asks the mixer to check the order of the stack.
    void ReportMove();
    LRESULT OnMoving(WPARAM, LPARAM lParam);
    LRESULT OnPositionChanging(WPARAM, LPARAM lParam);
    LRESULT OnPositionChanged(WPARAM, LPARAM lParam);
    LRESULT OnExitMove(WPARAM, LPARAM);

    // The channel's tone as last shown: the first refresh always sets the label.
    int m_nProgram = -1;
    BYTE m_nBankMsb = 0xFF;
    BYTE m_nBankLsb = 0xFF;
    BOOL m_bMoved = FALSE;
};
