#pragma once
// The mixer's strip of a guitar TAB group: the TAB track with the strips of its six string
// tracks as members. Its knobs, boxes and copy button drive every member alike; two buttons take
// the volume slider's place and step every member's volume down or up together (held: again
// after 500 ms, then every 50 ms, as long as the step changes something). Its lamp shows the
// members' levels summed over six. User-interface thread.
#include "CDlgMixerTrackMod.h"

#include <vector>

class CDlgMixerTab : public CDlgMixerTrackMod {
public:
    enum : UINT { IDD = 2858, IDC_VOLUME_DOWN = 1576, IDC_VOLUME_UP = 1577 };
    // The repeat timers of the volume buttons: the first step's wait, then the repeats.
    enum : UINT_PTR { TIMER_DOWN_FIRST = 1, TIMER_DOWN_REPEAT = 2, TIMER_UP_FIRST = 3, TIMER_UP_REPEAT = 4 };
    static constexpr UINT kFirstRepeatMs = 500;
    static constexpr UINT kRepeatMs = 50;

    explicit CDlgMixerTab(CDlgMixer* mixer);

    void AddMember(CDlgMixerTrackMod* strip);
    void RemoveMember(CDlgMixerTrackMod* strip);
    const std::vector<CDlgMixerTrackMod*>& GetMembers() const { return m_members; }

    void UpdateFromChannel(BOOL reset, BOOL force) override;
    void SyncControls() override;
    void SetTrack(CTrack* track) override { m_pTrack = track; }
    void SetLevel(int level) override;
    void SetActive(BOOL active) override;
    void Refresh() override;
    void ApplyValues(const std::array<WORD, VALUE_COUNT>&) override {}
    void EnableStrip(BOOL enable) override;
    void SendVolume() override;
    void SendReverb() override;
    void SendChorus() override;
    void SendVariation() override;
    void SendPan() override;
    void InitSkin() override;
    void LayoutControls() override;
    void OnSkinButtonDown(UINT id) override;

    // One step of every member's volume: down only while the quietest is above 0, up only while
    // the loudest is below 127. True when it changed something (an empty group counts as changed).
    bool StepVolume(bool up);

    CSkinButton m_volumeDown;
    CSkinButton m_volumeUp;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnTimer(UINT_PTR id) override;
    void OnSoundBox(ESoundBox which) override;
    void OnRecordBox() override;
    void OnActiveBox() override;
    void OnCopyValues() override;
    void ResetKnob(EValue value) override;
    void OnKnobMoved(EValue value, CSkinAngleCtrl& knob) override;

private:
    // Stores the value in every member, sends it and shows it there.
    void SendToMembers(EValue value);

    std::vector<CDlgMixerTrackMod*> m_members;
};
