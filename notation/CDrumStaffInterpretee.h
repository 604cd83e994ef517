#pragma once
// The window-free part of a drum staff: two voices, each with its own symbol array and its own
// run of the drum interpreter. The upper voice (hands) holds the notes from the space below the
// middle line up and the dynamics, the lower voice (feet) the rest and the unassigned notes;
// stored rests go by their stem byte (0 upper, 1 lower, anything else neither). Each voice's
// rests stand on its side of the staff, as far out as the other voice's symbols need.
//
// User-interface thread only.
#include "CStaffInterpretee.h"

class CDrumAssign;
class CDrumPitchMap;

class CDrumStaffInterpretee : public CStaffInterpretee {
public:
    // The staff positions of the assignment, which must outlive the staff.
    CDrumStaffInterpretee(CSong& song, CMidiTrack& track, const CDrumAssign& assign);
    CDrumStaffInterpretee(CSong& song, CMidiTrack& track, const CDrumPitchMap& staff);
    ~CDrumStaffInterpretee() override;

    std::unique_ptr<CSingleNoteItem> NewNoteItem() override;
    std::unique_ptr<CSingleNoteItem> NewBeamedNoteItem() override;
    // Rests of the upper voice take stem 1, those of the lower voice stem 2.
    CRestItem* AddRestItem(int tick, int length, CScoreItemArray& array) override;
    CRestItem* AddStoredRestItem(CMidiEvent* event, CScoreItemArray& array) override;

    static constexpr int kUpperVoice = 1;
    static constexpr int kLowerVoice = 2;
    // kLowerVoice gives the lower voice's symbols, any other value the upper voice's.
    CScoreItemArray& GetStaffItems(int voice) override;

    // Both voices over the union of their widened ranges.
    std::pair<int, int> Reinterpret(std::pair<int, int> range) override;
    void Forget() override;

protected:
    std::unique_ptr<CNotationInterpreter> CreateInterpreter() override;

private:
    CDrumStaffInterpretee(CSong& song, CMidiTrack& track, std::unique_ptr<CDrumPitchMap> staff);
    void MarkVoice(CRestItem* rest, const CScoreItemArray& array) const;
    // Moves the rests of both voices over the range out of the other voice's way.
    void ClearVoices(std::pair<int, int> range);

    std::unique_ptr<CDrumPitchMap> m_pOwnStaff;
    std::unique_ptr<CScoreItemArray> m_pLowerItems;
};
