#pragma once
// The output (1 or 2) and MIDI channel of each of the first 16 MIDI tracks. The rows show
// section "TRACK BINDING" of PortSetting.ini, each with the name of the song's track of its
// number (LoadFromTracks). OK writes the section (message 413 when a track is bound to an output
// without a device), gives the tracks their ports and channels, which re-addresses their events
// and marks the document modified, and then tells the views (hint 28), so that they show the new
// ports. There is no undo for it. A row's channel is chosen from a menu of 1 to 16 under its
// button; the drum track's row (the tenth) keeps its channel.
#include "CDialog.h"
#include "CTrack.h"
#include "PortSetting.h"

#include <array>

class CKivDoc;

class CDlgPortTrack : public CDialog {
public:
    enum : UINT {
        IDD = 166,
        IDC_CHANNEL_FIRST = 2005,  // + row: the channel button of the row
        IDC_OUTPUT_FIRST = 2290,   // + 3 x row: the output list of the row
        IDC_NAME_FIRST = 2292,     // + 3 x row: the name of the row's track
    };
    static constexpr int kRows = TRACK_BINDING_COUNT;
    static constexpr int kDrumRow = 9;

    struct SRow {
        CString name;  // empty when no track has the row's id
        int port = 0;  // 0 output 1, 1 output 2
        int channel = 0;
    };

    // The document whose views hear of the change and whose song the tracks belong to.
    explicit CDlgPortTrack(CKivDoc* document, CWnd* parent = nullptr);

    // Rows of the tracks of kind 0-2 with the ids 0 to 15 take their names; their outputs and
    // channels stay those of the settings.
    void LoadFromTracks(CTrackList& tracks);
    // Those tracks take the rows' ports and channels (with their events); true when any changed.
    bool SaveToTracks(CTrackList& tracks);
    const SRow& GetRow(int row) const { return m_rows[std::size_t(row)]; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnChannelButton(UINT id);
    void OnChannelChosen(UINT command);

    CKivDoc* m_pDocument;
    std::array<SRow, kRows> m_rows;
    CTrackList* m_pTracks = nullptr;  // the list LoadFromTracks read
    int m_nMenuRow = 0;               // 1-based: the row whose channel menu is open
};
