#pragma once
// The window-free part of a drum staff: two voices, each with its own symbol array and its own
// run of the drum interpreter. The upper voice (hands) holds the notes from the space below the
// middle line up and the dynamics, the lower voice (feet) the rest and the unassigned notes;
// stored rests go by their stem byte (0 upper, 1 lower, anything else neither).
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

    std::unique_ptr<CDrumPitchMap> m_pOwnStaff;
    std::unique_ptr<CScoreItemArray> m_pLowerItems;
};
