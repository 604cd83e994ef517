#pragma once
// The mixer: a tool window of the main frame with, on top, its master strip (master volume, the
// six master knobs: pan, tempo scale, transposition, reverb, chorus and delay of every channel,
// two level meters, the mixer-active box, the fade box and button, the copy-values button) and
// below it one strip per MIDI track with an id of 0 to 16 and one per guitar TAB group, in the
// song's display order.
//
// Every control's move is sent at once through the document's player. The window follows
// playback through the player's notices: the meters and lamps on each position, the strips and
// the copy button disabled while playing. Dragging a strip to another place re-orders the song's
// tracks. The fade box and button set a master-volume ramp that plays over the song (OK) or is
// written into its master-volume track as one undo step (Save).
//
// Closing the window only hides it; the main frame keeps the object for the whole run.
// User-interface thread.
#include "CDlgMixerTrackMod.h"
#include "CSkinPeakMeter.h"
#include "CWindowPlacementSaver.h"
#include "MixerRules.h"

#include <memory>
#include <vector>

class CDlgFade;
class CKivDoc;
class CSimplePlayer;
class CWndNotifyTarget;

class CDlgMixer : public CSkinDialog {
public:
    enum : UINT {
        IDD = 2800,
        IDC_METER_RIGHT = 1552,
        IDC_METER_LEFT = 1551,
        IDC_ACTIVE = 1556,
        IDC_MASTER_VOLUME = 1554,
        IDC_FADE_ARMED = 1558,
        IDC_FADE = 1559,
        IDC_COPY = 1557,
        IDC_PAN = 1560,
        IDC_TEMPO = 1561,
        IDC_TRANSPOSE = 1562,
        IDC_REVERB = 1563,
        IDC_CHORUS = 1564,
        IDC_DELAY = 1565,
    };
    // The master controls' start values.
    static constexpr int kMasterVolume = 100;
    static constexpr int kReverb = 40;
    static constexpr int kChorus = 0;
    static constexpr int kDelay = 0;
    static constexpr int kPan = 64;
    // The slots of the strips: 17 tracks and one TAB group.
    static constexpr int kSlots = 18;
    struct SSlot {
        int strip = -1;
        CRect rect;
    };

    explicit CDlgMixer(CWnd* parent = nullptr);
    ~CDlgMixer() override;

    // The window (template 2800, owned by the main window when no parent is given), at the
    // placement saved under "mixer".
    BOOL Create(UINT idd, CWnd* parent = nullptr) override;
    // The document the mixer serves (null: none): its strips are built and the window hears its
    // player's notices.
    void SetDocument(CKivDoc* document);
    CKivDoc* GetDocument() const { return m_pDocument; }
    CSimplePlayer* GetPlayer() const;

    // TRUE builds the strips anew; FALSE puts the existing ones into the song's display order
    // (the strips of tracks no longer shown go).
    void ArrangeStrips(BOOL rebuild);
    // The meters, then every strip re-reads its channel (force as given) and repaints.
    void UpdateStrips(BOOL force);
    // A strip the user dragged: its place in the stack decides the song's new display order.
    void OnStripMoved(CDlgMixerTrackMod* strip);
    void SetActive(BOOL active);
    BOOL IsActive() const { return m_nActive; }
    void UpdateMeters();
    void ResetMasterValues();
    void ResetMasterControl(UINT id);
    // With TRUE (the mixer active, the fade armed and a ramp set) the ramp plays over the song's
    // master volume; with FALSE the song's own master volume plays again.
    void ApplyFadePreview(BOOL on);

    const std::vector<CDlgMixerTrackMod*>& GetStrips() const { return m_strips; }
    const std::vector<struct_masterfade>& GetFadeRamp() const { return m_fadeRamp; }
    BOOL IsFadeArmed() const { return m_nFadeArmed; }
    const SSlot& GetSlot(int index) const { return m_slots[std::size_t(index)]; }

    // Esc, Space and S act on the document on a first press without Ctrl, Alt or Shift (Esc and
    // Space are taken in any case); Enter and Alt's characters are swallowed. TRUE when taken.
    static BOOL TranslateTransportKey(MSG* msg, CKivDoc* document);

    int m_nShown = 0;  // 1 while the main frame shows the mixer

    CSkinPeakMeter m_meterRight;
    CSkinPeakMeter m_meterLeft;
    CSkinCheckbox m_active;
    CSkinSlider m_volume;
    CSkinCheckbox m_fadeArmed;
    CSkinButton m_fade;
    CSkinButton m_copy;
    CSkinAngleCtrl m_pan;
    CSkinAngleCtrl m_tempo;
    CSkinAngleCtrl m_transpose;
    CSkinAngleCtrl m_reverb;
    CSkinAngleCtrl m_chorus;
    CSkinAngleCtrl m_delay;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnClose() override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void InitMasterControls();
    LRESULT OnPlayerNotify(WPARAM code, LPARAM tick);
    void OnActiveBox();
    void OnFadeArmedBox();
    void OnFadeButton();
    void OnCopyValues();
    // Writes the dialog's ramp into the song's master-volume track as one undo step.
    void SaveFade(CDlgFade& dialog);
    void Disarm();
    void SendMaster(UINT id);
    // The master knob's value as every strip's own.
    void ShowOnStrips(UINT id);
    // Every strip re-reads its channel, refreshes and repaints.
    void RefreshStrips(BOOL force);
    void EnableStrips(BOOL enable);
    void BuildStrips();
    void RemoveStrips();
    // Puts the strips one below the other in list order from the master strip down and records
    // their slots; answers the bottom.
    int StackStrips();
    // The window's client area ends at the bottom (its left, top and width stay).
    void FitHeight(int bottom);
    // How much taller the window is than its client area (0 before the window system frames it).
    int FrameHeight() const;
    void Listen(CSimplePlayer* player);
    // The first output port's master volume as a slider position (100 when unknown).
    static int PortMasterPosition();

    SSlot m_slots[kSlots];
    std::vector<CDlgMixerTrackMod*> m_strips;  // owned
    CKivDoc* m_pDocument = nullptr;
    int m_nLastTick = 0;
    std::vector<struct_masterfade> m_fadeRamp;
    int m_nFadeArmed = 0;
    int m_nActive = 0;
    CRect m_rcMaster;
    int m_nFitBottom = 0;  // where the last FitHeight ended the client area (0: never fitted)
    int m_nFitFrame = 0;   // the frame height it counted with
    CWindowPlacementSaver m_placement;
    CSimplePlayer* m_pListened = nullptr;  // the player whose notices the window hears
    std::unique_ptr<CWndNotifyTarget> m_pListener;
};
