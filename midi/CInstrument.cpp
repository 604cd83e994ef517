/*
 * Reads an instrument's text file into three maps of pages (tones, drum sets, drum tones) and
 * answers names from them. Load works line by line: marker lines set the reader state, and a TONE
 * line builds a page from that state and passes the archive to the page's own Load. Lookups split
 * a bank into page key and column by the orientation of the last page read, and the drum name
 * lookups fall back to bank 127/0 when the page is missing.
 */
#include "CInstrument.h"

#include "ToneCsvText.h"

namespace {

// Reader state carried from line to line while a file is read.
struct ReaderState {
    bool drumTones = false;     // inside the drum-tone section
    int horizontal = 0;         // the HORIZ_XSB value in force; 0 = vertical pages
    int pageNumber = 0;
    CString pageName;
    char kind = '\0';           // 'T' makes tone pages outside the drum-tone section
};

// "PAGE,<number>[,<name>[,...]]": the text through the first comma is dropped.
void ReadPageLine(std::string_view line, ReaderState& state)
{
    // If no comma were found, npos + 1 would wrap to 0 and keep the whole line. "PAGE,5,Bass,x"
    // gives number 5 and name "Bass".
    std::string_view rest = line.substr(kiv::FindToneChar(line, ',') + 1);
    const std::size_t comma = kiv::FindToneChar(rest, ',');
    state.pageNumber = kiv::ToneAtoi(rest.substr(0, comma));
    if (comma == std::string_view::npos) {
        state.pageName.Empty();
        return;
    }
    rest = rest.substr(comma + 1);
    state.pageName = CString(rest.substr(0, kiv::FindToneChar(rest, ',')));
}

template <typename Page>
void ReadPage(CArchive& ar, const ReaderState& state, std::map<WORD, std::unique_ptr<Page>>& pages)
{
    auto page = std::make_unique<Page>();
    // The header must be set before Load, since CDrumSet::Load asks for the orientation to assign
    // its selectors.
    page->SetHeader(state.horizontal == 0, BYTE(state.horizontal), BYTE(state.pageNumber),
                    state.pageName);
    page->Load(ar);
    // A later page with the same number replaces and destroys the earlier one. Number -1, left
    // when no PAGE line came first, becomes key 65535, beyond the reach of a bank byte.
    pages[WORD(state.pageNumber)] = std::move(page);
}

template <typename Page>
Page* FindPage(const std::map<WORD, std::unique_ptr<Page>>& pages, WORD key)
{
    const auto it = pages.find(key);
    return it == pages.end() ? nullptr : it->second.get();
}

template <typename Page>
void AppendSubBanks(const Page* page, std::vector<BYTE>& columns)
{
    if (!page)
        return;
    // Adds in ascending order to whatever the caller's list already holds.
    for (int column = 0; column < CToneMapBase::kColumns; ++column) {
        if (page->HasColumn(WORD(column)))
            columns.push_back(BYTE(column));
    }
}

}  // namespace

CInstrument::CInstrument(CString name, CString path)
    : m_name(std::move(name)), m_path(std::move(path))
{
}

CInstrument::~CInstrument() = default;

void CInstrument::Store(CArchive&) const {}

void CInstrument::Load(CArchive& ar)
{
    ReaderState state;
    std::string line;
    // Pages read their rows from this same archive, so the loop resumes at the line after the
    // page. TONE is tested last, so "PAGE,3,TONES" still counts as a page line.
    while (kiv::ReadToneLine(ar, line)) {
        // The first marker the line contains decides, wherever it stands in the line.
        if (kiv::ToneLineContains(line, "KIVSX_TN")) {
            state.drumTones = false;
        } else if (kiv::ToneLineContains(line, "KIVSX_DRSET")) {
            state.drumTones = false;
        } else if (kiv::ToneLineContains(line, "KIVSX_DRTN")) {
            state.drumTones = true;
        } else if (kiv::ToneLineContains(line, "HORIZ_XSB,")) {
            state.horizontal = kiv::ToneAtoi(kiv::ToneFirstField(line));
        } else if (kiv::ToneLineContains(line, "PAGENUM,")) {
            // Informative only: pages are taken as they come.
        } else if (kiv::ToneLineContains(line, "PAGE,")) {
            ReadPageLine(line, state);
        } else if (kiv::ToneLineContains(line, "TYPE,")) {
            const std::size_t comma = kiv::FindToneChar(line, ',');
            // The character right after the comma counts: "TYPE,T" gives 'T', and a line ending at
            // the comma gives no kind.
            state.kind = comma + 1 < line.size() ? line[comma + 1] : '\0';
        } else if (kiv::ToneLineContains(line, "TONE")) {
            // The drum-tone section outranks the kind. Outside it, a kind other than 'T' makes a
            // drum set, and so does a file without a TYPE line.
            if (state.drumTones)
                ReadPage(ar, state, m_drumToneMaps);
            else if (state.kind == 'T')
                ReadPage(ar, state, m_toneMaps);
            else
                ReadPage(ar, state, m_drumSets);
            // One flag serves the whole instrument, so the last page read decides how lookups
            // split the bank.
            m_horizontal = state.horizontal != 0;
            // A page needs its own PAGE line; kind, orientation and section carry over.
            state.pageNumber = -1;
            state.pageName.Empty();
        }
    }
    m_loaded = true;
}

void CInstrument::PageKeyAndColumn(int bankMsb, int bankLsb, WORD& pageKey, WORD& column) const
{
    // Bank 121/3 gives page 121, column 3 when horizontal, and page 3, column 121 when vertical.
    pageKey = WORD(m_horizontal ? bankMsb : bankLsb);
    column = WORD(m_horizontal ? bankLsb : bankMsb);
}

CString CInstrument::GetToneName(int bankMsb, int bankLsb, int program) const
{
    WORD pageKey, column;
    PageKeyAndColumn(bankMsb, bankLsb, pageKey, column);
    const CToneMap* page = FindPage(m_toneMaps, pageKey);
    return page ? page->GetName(column, program) : CString();
}

CString CInstrument::GetDrumSetName(int bankMsb, int bankLsb, int program) const
{
    WORD pageKey, column;
    PageKeyAndColumn(bankMsb, bankLsb, pageKey, column);
    const CDrumSet* page = FindPage(m_drumSets, pageKey);
    if (!page) {
        // The column is worked out anew along with the page: page 127, column 0 when horizontal,
        // page 0, column 127 when vertical. A page that exists but lacks the name does not lead
        // here.
        PageKeyAndColumn(127, 0, pageKey, column);
        page = FindPage(m_drumSets, pageKey);
    }
    return page ? page->GetName(column, program) : CString();
}

CString CInstrument::GetDrumToneName(WORD bank, int program, int key) const
{
    // The bank's high byte is the MSB: 0x7F00 gives page 127 when horizontal and page 0 when
    // vertical.
    const WORD pageKey = m_horizontal ? HIBYTE(bank) : LOBYTE(bank);
    const CToneMap* page = FindPage(m_drumToneMaps, pageKey);
    if (!page)
        page = FindPage(m_drumToneMaps, WORD(m_horizontal ? 127 : 0));
    // Here the program picks the column and the key the row, while the other name lookups use the
    // program as the row.
    return page ? page->GetName(WORD(program), key) : CString();
}

CDrumSet* CInstrument::FindDrumSet(WORD pageKey) const
{
    return FindPage(m_drumSets, pageKey);
}

CDrumSet* CInstrument::GetFirstDrumSet() const
{
    // The map is ordered by key, so this is the lowest page number, not the first page in the
    // file.
    return m_drumSets.empty() ? nullptr : m_drumSets.begin()->second.get();
}

void CInstrument::GetToneSubBanks(WORD pageKey, std::vector<BYTE>& columns) const
{
    // No fallback bank here: a missing page adds nothing.
    AppendSubBanks(FindPage(m_toneMaps, pageKey), columns);
}

void CInstrument::GetDrumSetSubBanks(WORD pageKey, std::vector<BYTE>& columns) const
{
    AppendSubBanks(FindPage(m_drumSets, pageKey), columns);
}
