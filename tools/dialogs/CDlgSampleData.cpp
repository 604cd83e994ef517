/*
 * Copies chosen parts of a stock phrase, a MIDI file picked by style and phrase, into the song at
 * its current position, and plays them beforehand on request. LoadPhrase imports the file into a
 * scratch song. The tempo, metre and key maps are shared by the whole program, so m_songState
 * holds the song's own, and they are put back after each import and playback. Where both songs are
 * locked, the open song's lock comes first; keep that order.
 */
#include "CDlgSampleData.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "CArchive.h"
#include "CButton.h"
#include "CComboBox.h"
#include "CEventList.h"
#include "CFile.h"
#include "CKeySigMap.h"
#include "CKivDoc.h"
#include "CKivSong.h"
#include "CMidiEvent.h"
#include "CMidiTrack.h"
#include "CModalRunner.h"
#include "CSMFImporter.h"
#include "CSimplePlayer.h"
#include "CStringTable.h"
#include "CUpdateHint.h"
#include "CHintParam.h"
#include "CWndNotifyTarget.h"
#include "EKivHint.h"
#include "EPlayerNotify.h"
#include "KivResourceIds.h"
#include "MidiMessages.h"
#include "ProgramDirectory.h"

namespace {

using D = CDlgSampleData;

// The part boxes in the part order, with the phrase channel (and track id) each part comes from.
constexpr UINT kPartBoxes[D::kParts] = {D::IDC_BASS, D::IDC_DRUMS, D::IDC_ACC1, D::IDC_ACC2};
constexpr int kPartChannels[D::kParts] = {1, 9, 2, 3};
// The drums have no list to choose a track from. The 0 at this index of kDestinationBoxes is what
// the loops test to pass them over.
constexpr int kDrumPart = 1;
// The destination box of each part but the drums'.
constexpr UINT kDestinationBoxes[D::kParts] = {D::IDC_BASS_TRACK, 0, D::IDC_ACC1_TRACK, D::IDC_ACC2_TRACK};
// The remembered destination of a part (bass, accompaniment 1, accompaniment 2).
int DestinationSlot(int part) { return part == 0 ? 0 : part - 1; }

// The phrase list of a style: kind and label, in the order the list shows them.
struct SPhraseItem {
    // Index into a style's ids, not the position in the list: the third item has kind 3 and so
    // loads m0103 for the first style.
    int kind;
    const char* label;
};
constexpr SPhraseItem kPhraseItems[D::kKinds] = {
    {0, "介绍"}, {1, "A调"}, {3, "过门"}, {2, "B调"}, {4, "正在编辑"},
};

constexpr const char* kListen = "试听";
constexpr const char* kStop = "停止";

void BuildSampleTemplate(CDialog& d)
{
    d.SetWindowText("输入采样数据");
    d.AddStatic(0, "种类");
    // The list is unsorted on purpose of its use: the selected position serves directly as the
    // index into kStyleTable.
    d.AddCombo(D::IDC_STYLE, CBS_DROPDOWNLIST, 150);
    d.AddStatic(0, "乐句");
    d.AddCombo(D::IDC_PHRASE, CBS_DROPDOWNLIST, 110);
    d.NewRow();
    d.BeginGroup("");
    d.AddButton(D::IDC_BASS, " 基础音    &1", BS_AUTOCHECKBOX, 110);
    d.AddCombo(D::IDC_BASS_TRACK, CBS_DROPDOWNLIST, 170);
    d.AddStretch();
    d.NewRow();
    d.AddButton(D::IDC_DRUMS, " 重低音    &2", BS_AUTOCHECKBOX, 110);
    d.AddStatic(D::IDC_DRUM_TRACK, "", 0, 170);
    d.AddStretch();
    d.NewRow();
    d.AddButton(D::IDC_ACC1, " 伴奏1   &3", BS_AUTOCHECKBOX, 110);
    d.AddCombo(D::IDC_ACC1_TRACK, CBS_DROPDOWNLIST, 170);
    d.AddStretch();
    d.NewRow();
    d.AddButton(D::IDC_ACC2, " 伴奏2    &4", BS_AUTOCHECKBOX, 110);
    d.AddCombo(D::IDC_ACC2_TRACK, CBS_DROPDOWNLIST, 170);
    d.AddStretch();
    d.EndGroup();
    d.NewRow();
    d.AddStretch();
    d.AddButton(D::IDC_SAVE, "保存");
    d.AddButton(D::IDC_LISTEN, kListen);
    d.AddButton(IDCANCEL, "关闭");
}

}  // namespace

// The genre rows' names are plain genre words.
const std::array<CDlgSampleData::SStyle, CDlgSampleData::kStyles> CDlgSampleData::kStyleTable = {{
    {"4 位", {"m0100", "m0101", "m0102", "m0103", "m0104"}},
    {"8 位", {"m0200", "m0201", "m0202", "m0203", "m0204"}},
    {"16 位", {"m0300", "m0301", "m0302", "m0303", "m0304"}},
    {"跳跃布鲁斯", {"m0400", "m0401", "m0402", "m0403", "m0404"}},
    {"摇滚", {"m0500", "m0501", "m0502", "m0503", "m0504"}},
    {"硬摇滚", {"m0600", "m0601", "m0602", "m0603", "m0604"}},
    {"布鲁斯", {"m0700", "m0701", "m0702", "m0703", "m0704"}},
    {"R&B", {"m0800", "m0801", "m0802", "m0803", "m0804"}},
    {"电子舞曲", {"m0900", "m0901", "m0902", "m0903", "m0904"}},
    {"嘻哈", {"m1000", "m1001", "m1002", "m1003", "m1004"}},
    {"抒情曲", {"m1110", "m1111", "m1112", "m1113", "m1114"}},
    {"爵士", {"m1200", "m1201", "m1202", "m1203", "m1204"}},
    {"鼓打贝斯", {"m1310", "m1311", "m1312", "m1313", "m1314"}},
    {"怀旧金曲", {"m1400", "m1401", "m1402", "m1403", "m1404"}},
    {"乡村", {"m1500", "m1501", "m1502", "m1503", "m1504"}},
    {"六十年代灵歌", {"m1600", "m1601", "m1602", "m1603", "m1604"}},
    {"雷鬼", {"m1700", "m1701", "m1702", "m1703", "m1704"}},
    {"管弦乐", {"m1810", "m1811", "m1812", "m1813", "m1814"}},
    {"灵魂乐", {"m1900", "m1901", "m1902", "m1903", "m1904"}},
    {"前卫摇滚", {"m2010", "m2011", "m2012", "m2013", "m2014"}},
}};

// One record shared by all instances. It outlives the dialog, so the next one opens with the last
// choices, and it ends with the program.
CDlgSampleData::SRemembered& CDlgSampleData::Remembered()
{
    static SRemembered remembered;
    return remembered;
}

// Folders count from 1: style 0 with "m0101" gives "Sample Data/01/m0101.mid". No separator is put
// after the data directory, so that has to end with one.
CString CDlgSampleData::PhrasePath(int style, const char* id)
{
    return FormatString("%sSample Data/%02d/%s.mid", kiv::GetDataDirectory().c_str(), style + 1, id);
}

namespace {

template <class Map>
std::vector<BYTE> RecordOf(const Map& map)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    map.Store(ar);
    // Closing flushes the archive's buffer into the memory file; detaching before that could lose
    // the end of the record.
    ar.Close();
    return file.Detach();
}

template <class Map>
void LoadRecord(Map& map, const std::vector<BYTE>& record)
{
    CMemFile file(record);
    CArchive ar(&file, CArchive::load);
    map.Load(ar);
}

}  // namespace

// Through the maps' records, which keep their events' serials as the song file does; a copy
// would give the song's tempo changes and signatures new ones.
void CDlgSampleData::SConductor::Take()
{
    tempo = RecordOf(g_tempoMap);
    beats = RecordOf(*CBeatMap::GetGlobal());
    keys = RecordOf(g_keySigMap);
    // The id counter is static and so shared with the scratch song. Keeping it with the maps stops
    // an import from shifting the id of the song's next track.
    nextTrackId = CTrack::s_nNextId;
}

// Leaves the record unchanged, so one Take serves any number of Puts. Call it with the song's lock
// held, as the maps it overwrites are the ones the song uses.
void CDlgSampleData::SConductor::Put() const
{
    LoadRecord(g_tempoMap, tempo);
    LoadRecord(*CBeatMap::GetGlobal(), beats);
    LoadRecord(g_keySigMap, keys);
    CTrack::s_nNextId = nextTrackId;
}

CDlgSampleData::CDlgSampleData(CKivDoc& document, CWnd* parent)
    : CDialog(IDD, parent), m_document(document), m_song(*document.GetSong())
{
    RegisterTemplate(IDD, BuildSampleTemplate);
    HandleControl(CBN_SELCHANGE, IDC_STYLE, &CDlgSampleData::OnStyleChange);
    HandleControlRange(BN_CLICKED, IDC_BASS, IDC_ACC2, &CDlgSampleData::OnPartClick);
    for (UINT box : {IDC_BASS_TRACK, IDC_ACC1_TRACK, IDC_ACC2_TRACK})
        HandleControl(CBN_SELCHANGE, box, &CDlgSampleData::OnDestinationChange);
    HandleControl(BN_CLICKED, IDC_SAVE, &CDlgSampleData::OnSave);
    HandleControl(BN_CLICKED, IDC_LISTEN, &CDlgSampleData::OnListen);
    HandleMessage(WM_KIV_PLAYER_NOTIFY, &CDlgSampleData::OnPlayerNotify);
    const CSongLock lock = m_song.Lock();
    // Has to happen before OnInitDialog makes the scratch song, since that resets the maps. From
    // here on this record, not the maps, is the reference for the song's state.
    m_songState.Take();
}

CDlgSampleData::~CDlgSampleData()
{
    StopPlayer();
    // The player was given the address of the scratch song, so it has to go first.
    m_pPlayer.reset();
    // Without a scratch song the dialog did not open, and the maps were left alone.
    if (!m_pScratch)
        return;
    {
        // The song's conductor state in place before the scratch song goes (its lock with it).
        const CSongLock lock = m_song.Lock();
        const CSongLock scratch = m_pScratch->Lock();
        m_songState.Put();
    }
    m_pScratch.reset();
}

BOOL CDlgSampleData::OnInitDialog()
{
    CDialog::OnInitDialog();
    {
        // Making a song resets the program-wide maps.
        const CSongLock lock = m_song.Lock();
        m_pScratch = std::make_unique<CKivSong>();
        m_pScratch->SetTitle("Sample");
        m_songState.Put();
    }
    m_pListener = std::make_unique<CWndNotifyTarget>(m_hWnd);
    // The player gets the addresses of both the scratch song and the listener, so both have to
    // exist by now.
    m_pPlayer = std::make_unique<CSimplePlayer>(m_pScratch.get(), m_pListener.get());

    auto* style = static_cast<CComboBox*>(GetDlgItem(IDC_STYLE));
    style->ResetContent();
    for (const SStyle& row : kStyleTable)
        style->AddString(row.name);
    for (UINT id : {IDC_BASS_TRACK, IDC_ACC1_TRACK, IDC_ACC2_TRACK}) {
        auto* box = static_cast<CComboBox*>(GetDlgItem(int(id)));
        box->ResetContent();
        // The ordinary tracks in the track list's order.
        for (CTrack* track : m_song.GetTrackList()) {
            if (track->GetId() < 0)
                continue;
            // Each item carries its track's address, which Destination and UpdateButtons read
            // back. The tracks therefore have to stay in place while the dialog is open.
            box->SetItemData(box->AddString(track->GetName().c_str()), DWORD_PTR(track));
        }
    }
    const CTrack* drums = m_song.FindTrack(kDrumTrackId);
    SetDlgItemText(IDC_DRUM_TRACK, drums && drums->GetId() >= 0 ? drums->GetName().c_str() : "");

    // The remembered destinations are positions in the list, not tracks: position 2 means the
    // third track of whichever song is open.
    const SRemembered& memory = Remembered();
    for (int part = 0; part < kParts; ++part)
        CheckDlgButton(int(kPartBoxes[part]), memory.parts[std::size_t(part)] ? BST_CHECKED : BST_UNCHECKED);
    // The style has to be selected before FillPhrases, which leaves the phrase list empty without
    // one; LoadPhrase in turn needs both selections.
    style->SetCurSel(memory.style);
    FillPhrases();
    for (int part = 0; part < kParts; ++part)
        if (kDestinationBoxes[part])
            static_cast<CComboBox*>(GetDlgItem(int(kDestinationBoxes[part])))
                ->SetCurSel(memory.destinations[std::size_t(DestinationSlot(part))]);

    if (!LoadPhrase()) {
        FailLoad();
        return FALSE;
    }
    // EnableControls turns the save button on regardless of the parts, so UpdateButtons has to
    // follow and take it back if no part is chosen or two share a track.
    EnableControls(true);
    UpdateButtons();
    return TRUE;
}

void CDlgSampleData::FillPhrases()
{
    auto* phrases = static_cast<CComboBox*>(GetDlgItem(IDC_PHRASE));
    phrases->ResetContent();
    const int style = static_cast<CComboBox*>(GetDlgItem(IDC_STYLE))->GetCurSel();
    if (style < 0 || style >= kStyles)
        return;
    for (const SPhraseItem& item : kPhraseItems)
        phrases->SetItemData(phrases->AddString(item.label), DWORD_PTR(item.kind));
    // The remembered phrase is a position in the list, unlike the kind stored with the item.
    phrases->SetCurSel(Remembered().phrase);
}

// Fills the scratch song from the selected file and sets the phrase's tempo and metre aside. Once
// the import has been tried, the song's own maps are back on return, whether it worked or not.
// False means no valid selection, no such file, or a file not read in full; the callers answer it
// with FailLoad.
bool CDlgSampleData::LoadPhrase()
{
    const int style = static_cast<CComboBox*>(GetDlgItem(IDC_STYLE))->GetCurSel();
    auto* phrases = static_cast<CComboBox*>(GetDlgItem(IDC_PHRASE));
    const int item = phrases->GetCurSel();
    if (style < 0 || style >= kStyles || item < 0)
        return false;
    const CString path = PhrasePath(style, kStyleTable[std::size_t(style)].ids[phrases->GetItemData(item)]);
    // Taking the error code keeps a failed file query from throwing; it then counts as no file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path.c_str(), error))
        return false;
    const CSongLock lock = m_song.Lock();
    const CSongLock scratch = m_pScratch->Lock();
    CSMFImporter importer(m_pScratch.get());
    // A phrase of which a part could not be read is as unusable as one that did not read.
    const bool read = importer.ImportFile(path.c_str()) && importer.GetDamagedTracks().empty();
    // The import leaves the phrase's tempo and metre in the program-wide maps. They have to be
    // copied before Put overwrites them.
    m_phraseTempo = g_tempoMap;
    m_phraseBeats = *CBeatMap::GetGlobal();
    m_songState.Put();
    return read;
}

// Ends the dialog through OnCancel, so a caller has to return straight after it.
void CDlgSampleData::FailLoad()
{
    StopPlayer();
    AfxMessageBox(kiv::LoadResString(IDS_SAMPLE_DATA_FAILED), MB_OK | MB_ICONHAND);
    OnCancel();
}

void CDlgSampleData::OnCancel()
{
    StopPlayer();
    Remember();
    // The close button arrives here too. Once a save has been started the result is IDOK, though
    // the dialog was cancelled, so the caller can tell the two cases apart.
    EndDialog(m_bSavedOnce ? IDOK : IDCANCEL);
}

// Reads the controls, so it has to run before the window goes. A list without a selection leaves
// the earlier remembered value in place.
void CDlgSampleData::Remember()
{
    SRemembered& memory = Remembered();
    if (const int style = static_cast<CComboBox*>(GetDlgItem(IDC_STYLE))->GetCurSel(); style >= 0)
        memory.style = style;
    if (const int phrase = static_cast<CComboBox*>(GetDlgItem(IDC_PHRASE))->GetCurSel(); phrase >= 0)
        memory.phrase = phrase;
    for (int part = 0; part < kParts; ++part) {
        memory.parts[std::size_t(part)] = PartOn(part);
        if (!kDestinationBoxes[part])
            continue;
        const int selected = static_cast<CComboBox*>(GetDlgItem(int(kDestinationBoxes[part])))->GetCurSel();
        if (selected >= 0)
            memory.destinations[std::size_t(DestinationSlot(part))] = selected;
    }
}

bool CDlgSampleData::PartOn(int part) const
{
    return IsDlgButtonChecked(int(kPartBoxes[part])) == BST_CHECKED;
}

// The drums go to the song's first drum track or, failing that, to the track with the drum id; the
// other parts go where their list says. Null means that there is no such track, and CopyPart then
// does nothing.
CMidiTrack* CDlgSampleData::Destination(int part) const
{
    if (part == kDrumPart) {
        if (CMidiTrack* first = m_song.GetFirstDrumTrack())
            return first;
        return dynamic_cast<CMidiTrack*>(m_song.FindTrack(kDrumTrackId));
    }
    auto* box = static_cast<CComboBox*>(GetDlgItem(int(kDestinationBoxes[part])));
    const int selected = box->GetCurSel();
    // The item data was stored from a CTrack pointer, so it is turned back into exactly that
    // before the cast to the derived type.
    return selected < 0 ? nullptr : dynamic_cast<CMidiTrack*>(reinterpret_cast<CTrack*>(box->GetItemData(selected)));
}

// Saving and listening need at least one checked part, and no two checked parts on one track,
// because CopyPart clears the span in the destination and the second part would wipe out the
// first.
void CDlgSampleData::UpdateButtons()
{
    bool any = false;
    bool clash = false;
    std::vector<int> ids;
    for (int part = 0; part < kParts; ++part) {
        if (!PartOn(part))
            continue;
        any = true;
        int id = kDrumTrackId;
        if (part != kDrumPart) {
            auto* box = static_cast<CComboBox*>(GetDlgItem(int(kDestinationBoxes[part])));
            const int selected = box->GetCurSel();
            id = selected < 0 ? -1 : reinterpret_cast<CTrack*>(box->GetItemData(selected))->GetId();
        }
        // Ids below 0 stand for lists without a selection and do not clash. Bass and accompaniment
        // 1 both on track 2 do, as does a part sent to the drum track while the drums are checked.
        for (int other : ids)
            clash = clash || (id >= 0 && other == id);
        ids.push_back(id);
    }
    const BOOL enable = any && !clash;
    GetDlgItem(IDC_SAVE)->EnableWindow(enable && !m_bPlaying);
    GetDlgItem(IDC_LISTEN)->EnableWindow(enable);
}

// The listen button is left out because it is the stop button during playback. A destination list
// also needs its part checked, so turning all controls on does not open the lists of unchecked
// parts.
void CDlgSampleData::EnableControls(bool on)
{
    for (UINT id : {UINT(IDC_STYLE), UINT(IDC_PHRASE), UINT(IDC_SAVE), UINT(IDC_DRUM_TRACK), UINT(IDCANCEL)})
        GetDlgItem(int(id))->EnableWindow(on);
    for (int part = 0; part < kParts; ++part) {
        GetDlgItem(int(kPartBoxes[part]))->EnableWindow(on);
        if (kDestinationBoxes[part])
            GetDlgItem(int(kDestinationBoxes[part]))->EnableWindow(on && PartOn(part));
    }
}

void CDlgSampleData::OnStyleChange()
{
    // FillPhrases selects the remembered position, so it has to be reset first for a new style to
    // start on its first phrase.
    Remembered().phrase = 0;
    FillPhrases();
    if (!LoadPhrase())
        FailLoad();
}

void CDlgSampleData::OnPartClick(UINT id)
{
    for (int part = 0; part < kParts; ++part) {
        if (kPartBoxes[part] != id)
            continue;
        // Remembered at the click; the other choices wait for Remember when the dialog closes.
        Remembered().parts[std::size_t(part)] = PartOn(part);
        if (kDestinationBoxes[part])
            GetDlgItem(int(kDestinationBoxes[part]))->EnableWindow(PartOn(part));
    }
    UpdateButtons();
}

void CDlgSampleData::OnDestinationChange() { UpdateButtons(); }

void CDlgSampleData::OnListen()
{
    if (m_bPlaying) {
        // The stopped notice gives the controls back.
        m_pPlayer->Stop();
        return;
    }
    // Loaded anew each time: choosing another phrase in the list has no handler of its own, so the
    // scratch song may still hold the previous one.
    if (!LoadPhrase()) {
        FailLoad();
        return;
    }
    {
        const CSongLock lock = m_song.Lock();
        const CSongLock scratch = m_pScratch->Lock();
        for (int part = 0; part < kParts; ++part) {
            auto* track = dynamic_cast<CMidiTrack*>(m_pScratch->FindTrack(kPartChannels[part]));
            if (!track)
                continue;
            // Checked parts are soloed and the others muted, so the phrase sounds as the boxes
            // stand. Each part is set both ways, whatever state the track came with.
            m_pScratch->SetSolo(track, PartOn(part));
            m_pScratch->SetMute(track, !PartOn(part));
        }
        // The phrase plays on its own tempo and metre until the player stops.
        g_tempoMap = m_phraseTempo;
        *CBeatMap::GetGlobal() = m_phraseBeats;
    }
    m_pPlayer->Locate(0, false);
    m_pPlayer->StartTimer();
    // OnPlayerNotify and StopPlayer act only while this is set. It tells them that the maps hold
    // the phrase's tempo and metre and have to be put back.
    m_bPlaying = true;
    SetDlgItemText(IDC_LISTEN, kStop);
    EnableControls(false);
}

LRESULT CDlgSampleData::OnPlayerNotify(WPARAM code, LPARAM)
{
    // StopPlayer clears m_bPlaying after restoring everything itself, so a stopped notice that
    // arrives later falls through here.
    if (code != PLAYER_NOTIFY_STOPPED || !m_bPlaying)
        return 0;
    {
        const CSongLock lock = m_song.Lock();
        const CSongLock scratch = m_pScratch->Lock();
        m_songState.Put();
    }
    m_bPlaying = false;
    SetDlgItemText(IDC_LISTEN, kListen);
    EnableControls(true);
    UpdateButtons();
    return 0;
}

// Stops and restores at once instead of waiting for the notice, as the dialog may be closing and
// no longer there to receive it. Does nothing when no phrase is playing, so it can be called
// repeatedly.
void CDlgSampleData::StopPlayer()
{
    if (!m_pPlayer || !m_bPlaying)
        return;
    m_pPlayer->Stop();
    {
        const CSongLock lock = m_song.Lock();
        const CSongLock scratch = m_pScratch->Lock();
        m_songState.Put();
    }
    m_bPlaying = false;
    // The destructor calls this as well, when the window may be gone; only the controls are
    // skipped then, not the maps.
    if (m_hWnd) {
        SetDlgItemText(IDC_LISTEN, kListen);
        EnableControls(true);
        UpdateButtons();
    }
}

// Merges the phrase's tempo and metre into the song's maps, replaces the span of each checked part
// with the phrase's events, and moves on to the phrase's end. LoadPhrase has to come first, since
// it puts the song's maps back and fills the phrase's.
void CDlgSampleData::OnSave()
{
    if (m_bPlaying)
        return;
    if (!LoadPhrase()) {
        FailLoad();
        return;
    }
    m_bSavedOnce = true;
    const int pos = m_song.GetPosition(CSong::POS_CURRENT);
    const int len = m_pScratch->GetSongEnd();
    {
        const CSongLock lock = m_song.Lock();
        const CSongLock scratch = m_pScratch->Lock();
        // Each save starts from the song's maps as the saves before it left them; the song's key
        // signatures stay.
        std::vector<std::pair<int, int>> tempos;
        // Phrase ticks count from 0 and are moved by the insert position: with pos 1920 a tempo at
        // 960 lands on 2880.
        for (const auto& entry : m_phraseTempo)
            tempos.emplace_back(pos + entry.second->GetTick(), entry.second->GetTempo());
        g_tempoMap.SetTempos(tempos);
        CBeatMap& beats = *CBeatMap::GetGlobal();
        beats.CheckDenominators();
        for (const auto& entry : m_phraseBeats) {
            const CBeatEvent& signature = *entry.second;
            const int at = pos + signature.GetTick();
            // A signature that already starts at this tick is changed in place; only a tick
            // without one gets a new entry.
            if (beats.FindByStartTick(at) != beats.end())
                beats.ChangeBeat(at, signature.GetNumerator(), signature.GetDenominator());
            else
                beats.InsertBeat(at, signature.GetNumerator(), signature.GetDenominator());
        }
        beats.CheckDenominators();
        for (int part = 0; part < kParts; ++part)
            if (PartOn(part))
                CopyPart(part, pos, len);
        m_song.UpdateEnd(false);
        // Takes the merged maps as the song's new state. Without this the next Put, in LoadPhrase
        // or the destructor, would bring back the maps from before the save and lose its tempos
        // and signatures.
        m_songState.Take();
    }
    m_bSongChanged = true;
    std::vector<int> ids;
    m_song.GetTrackIds(ids, false);
    CUpdateHintTickRange hint(std::move(ids), {pos, pos + len});
    m_document.UpdateViews(nullptr, MakeHint(KIVHINT_BARS, KIVHINT_ALL_TRACKS), &hint);
    // Moving to the end lets repeated saves line up: a phrase of 7680 ticks saved at 1920 leaves
    // the position at 9600 for the next.
    m_document.LocateTo(pos + len);
}

// Replaces the destination's events under the phrase with copies of one part. The caller holds
// both locks and has loaded the phrase. A missing destination, source track or range returns
// before anything is erased. With pos 1920 and len 1920 the erased ticks are 1920 to 3839.
void CDlgSampleData::CopyPart(int part, int pos, int len)
{
    CTrackList sources;
    CMidiTrack* destination = Destination(part);
    if (!destination || !m_pScratch->GetTracksOnChannel(kPartChannels[part], sources) || sources.empty())
        return;
    auto* source = dynamic_cast<CMidiTrack*>(sources.front());
    CEventList gathered(true);
    if (!source || !m_pScratch->CollectTrackRange(source, 0, len, gathered))
        return;
    // What the phrase covers goes first: [pos, pos + len), the event on the phrase's end stays.
    // The song's own range erase touches only that span, where the document's eraser would fit
    // every part of the song afterwards.
    if (len > 0)
        m_song.EraseTrackRange(destination, pos, pos + len - 1);
    // The song takes copies; the phrase's own events stay in the scratch song. The first event's
    // distance from the phrase's start is kept.
    CEventList copies;
    // The copies keep their phrase ticks as keys, which the insert position below is worked out
    // from.
    for (const auto& entry : gathered)
        copies.Insert(entry.second->Clone(), entry.first);
    CSong::RenumberSerials(copies);
    // The tick passed is that of the first event, not of the phrase: with pos 1920 and a first
    // event at 240 the copies go in at 2160, so a rest at the start is kept.
    m_document.InsertEventsAtTick(copies, destination, pos + copies.begin()->first, FALSE, FALSE);
}
