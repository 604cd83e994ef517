#pragma once
// A document, watched by a view, whose song has its drum-staff assignment, with tone definitions of the test's own:
// "Test" (horizontal: pages numbered by the bank MSB) on OUTPUT 1, whose entry is the capture
// port, and "Vert" (vertical: pages numbered by the LSB) on OUTPUT 2. No DrumSet.ini exists, so
// the assignment comes from Test's first kit.
#include "CDrumAssign.h"
#include "CMidiTrack.h"
#include "DialogFixture.h"
#include "DocumentFixture.h"
#include "ProgramDirectory.h"
#include "RecordingView.h"
#include "ToneFiles.h"
#include "ToneTestUtil.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace tonefixture {

// The kits' assignments by staff position, lowest first, and the file's form of them (the top
// slot first).
constexpr const char* kStandard = "35:39:44:41:36:43:45:47:38:48:50:51:42:49:46";
constexpr const char* kRoom = "36:40:44:41:35:43:45:47:38:48:50:51:42:49:46";
constexpr const char* kOtherRoom = "60:61:62:63:64:65:66:67:68:69:70:71:72:73:74";

inline std::string Slots(const std::string& positions)
{
    std::string topFirst;
    for (std::size_t end = positions.size(); end != std::string::npos;) {
        const std::size_t colon = positions.rfind(':', end - 1);
        const std::size_t begin = colon == std::string::npos ? 0 : colon + 1;
        topFirst += (topFirst.empty() ? "" : " ") + positions.substr(begin, end - begin);
        end = colon == std::string::npos ? std::string::npos : colon;
    }
    return "[" + topFirst + "]";
}

// A page's 128 rows from cells given by row, each row's cells joined by commas.
inline std::string Page(const std::string& header, const std::map<int, std::string>& rows)
{
    std::string text = header + "\nTONE\n";
    for (int r = 0; r < 128; ++r) {
        auto it = rows.find(r);
        text += (it == rows.end() ? "" : it->second) + "\n";
    }
    return text;
}

inline std::string TestToneFile()
{
    return "HORIZ_XSB,1\nKIVSX_TN\nTYPE,T\n" +
           Page("PAGE,0,基本", {{0, "钢琴"}, {1, "亮钢琴,亮钢琴2"}, {5, "琴五,A&B"}, {81, "合成主音 2 (锯齿波)"},
                                 {87, "合成主音 8 (贝司加主音)"}, {96, "合成效果 1 (雨声)"}}) +
           Page("PAGE,8,变化", {{0, ",,变化钢琴"}}) +
           "KIVSX_DRSET\nTYPE,D\n" +
           Page("PAGE,120,鼓组", {{0, Slots(kStandard) + "标准组"}, {8, Slots(kRoom) + "房间组"}}) +
           Page("PAGE,121,另组", {{8, Slots(kOtherRoom) + "另房间组"}}) +
           "KIVSX_DRTN\n" +
           Page("PAGE,120,鼓音", {{35, "低音鼓 2"}, {36, "低音鼓 1,,,,,,,,房间低音鼓"}, {38, "军鼓"}, {42, "闭合踩镲"}});
}

inline std::string VertToneFile()
{
    return "HORIZ_XSB,0\nKIVSX_TN\nTYPE,T\n" + Page("PAGE,3,竖页", {{0, "竖琴,,,,,竖琴5"}});
}

}  // namespace tonefixture

class ToneDialogFixture : public DocumentFixture {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        m_root = fs::temp_directory_path() /
                 ("kiv-tone-dialogs-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "config");
        fs::create_directories(m_root / "data" / "Tone");
        std::ofstream(m_root / "data" / "Tone" / "Test.csv", std::ios::binary) << tonetest::Gbk(tonefixture::TestToneFile());
        std::ofstream(m_root / "data" / "Tone" / "Vert.csv", std::ios::binary) << tonetest::Gbk(tonefixture::VertToneFile());
        std::ofstream(m_root / "config" / "PortSetting.ini", std::ios::binary)
            << "[PORT SETTING]\nOUTPUT 1 INSTRUMENT=Test\nOUTPUT 2 INSTRUMENT=Vert\n";
        kiv::SetConfigDirectory((m_root / "config").string());
        kiv::SetDataDirectory((m_root / "data").string());
        ASSERT_TRUE(LoadToneFiles());
        ASSERT_TRUE(SetPortInstrument(0, "Test"));
        CDrumAssign::Register();
        DocumentFixture::SetUp();
        NewSong();
        m_doc->SetModifiedFlag(FALSE);
        m_doc->AddView(&m_view);
    }
    void TearDown() override
    {
        m_doc->RemoveView(&m_view);
        DocumentFixture::TearDown();
        CDrumAssignBase::SetFactory(nullptr);
        FreeInstruments();
        kiv::SetConfigDirectory("");
        kiv::SetDataDirectory("");
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path UserDrumSet() const { return m_root / "config" / "DrumSet.ini"; }
    CDrumAssign& SongAssign() { return *dynamic_cast<CDrumAssign*>(Song().GetDrumAssign()); }
    CMidiTrack* Track(int id) { return static_cast<CMidiTrack*>(m_doc->GetTrack(id)); }

    std::filesystem::path m_root;
    RecordingView m_view;
};
