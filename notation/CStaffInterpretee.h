#pragma once
// The window-free side of a staff, which the score rows and printing build on: the interpretee
// of a normal staff with its symbol array and its interpreter, rebuilding the symbols of a tick
// range after a change. A range is widened to whole measures and over every tie, slur and beam
// group that reaches into it, so that nothing is left half rebuilt.
//
// The score rows add the input method (stored rests from the left); here rests are computed.
//
// User-interface thread only, or a thread it waits for (the TAB row builds its tablature beside
// its staff, each array with an interpretee and an interpreter of its own).
#include <memory>
#include <utility>

#include "CInterpretedRanges.h"
#include "CNotationInterpretee.h"

class CNotationInterpreter;
class CStaffPitchMap;

class CStaffInterpretee : public CNotationInterpretee {
public:
    // A staff with the track's clefs and octave sign.
    CStaffInterpretee(CSong& song, CMidiTrack& track);
    // A staff whose pitch mapping another object (the score row) keeps; it must outlive this.
    CStaffInterpretee(CSong& song, CMidiTrack& track, const CStaffPitchMap& staff);
    ~CStaffInterpretee() override;

    CSong* GetSong() const override { return &m_song; }
    CMidiTrack* GetTrack() const override { return &m_track; }
    const CStaffPitchMap& GetStaff() const { return m_staff; }
    bool IsStemDown(int note) const override;
    // Notes that have a place on the staff.
    bool AcceptsNote(const CMidiEvent* event) const override;
    int GetStepKey(int note, bool fold) const override;

    std::unique_ptr<CSingleNoteItem> NewNoteItem() override;
    std::unique_ptr<CRestItem> NewRestItem() override;
    std::unique_ptr<CSingleNoteItem> NewBeamedNoteItem() override;
    std::unique_ptr<CAbstractScoreItem> NewRepeatItem() override;
    std::unique_ptr<CAbstractScoreItem> NewDynamicsItem() override;
    std::unique_ptr<CAbstractScoreItem> NewAccentItem() override;
    bool StoreRest(CRestItem* rest) override { return false; }
    bool UnstoreRest(CRestItem* rest) override { return false; }
    void LinkBeamed(CSingleNoteItem* a, CSingleNoteItem* b) override;

    // The symbols of staff 1 or 2 (the drum staff: voice 1 upper, 2 lower); one array here.
    virtual CScoreItemArray& GetStaffItems(int staff) { return *m_pItems; }
    CScoreItemArray& GetItems() { return *m_pItems; }
    CNotationInterpreter& GetInterpreter();

    // Rebuilds the symbols of the range; returns the range rebuilt.
    virtual std::pair<int, int> Reinterpret(std::pair<int, int> range);
    // Every measure up to the song's end.
    std::pair<int, int> InterpretAll();

    // A staff that interprets on demand holds the symbols of the measures asked for so far: a
    // long song's view, print job or edit never waits for the measures it does not touch.
    void SetOnDemand(bool onDemand) { m_bOnDemand = onDemand; }
    bool IsOnDemand() const { return m_bOnDemand; }
    // On demand: interprets what of the range (clipped to the song) is not interpreted yet,
    // from seam to seam; whoever reads symbols of a range asks for it first. Otherwise nothing.
    // Returns the span of what was rebuilt, {1, 0} when nothing was.
    std::pair<int, int> EnsureInterpreted(std::pair<int, int> range);
    // After a change of the track over the range: rebuilds the symbols of the range (as
    // Reinterpret) where they are interpreted, and forgets them all when the change reaches
    // over the whole song; a change where nothing is interpreted waits until it is asked for.
    // Returns the range rebuilt, {1, 0} when nothing was. Without on demand: Reinterpret.
    std::pair<int, int> ReinterpretChange(std::pair<int, int> range);
    // Every symbol goes; on demand, nothing is interpreted afterwards.
    virtual void Forget();
    const CInterpretedRanges& GetInterpretedRanges() const { return m_interpreted; }

    // Removes the symbols of the range widened to whole measures, every symbol at or after the
    // song end, and every symbol tied, slurred or beamed to a removed one, widening the range
    // over them until it holds nothing more. Returns the range the interpreter must rebuild:
    // from the first tick of a measure to the last tick before a bar line, or further where a
    // removed symbol reached. With a graveyard (an empty owning array), when every symbol goes
    // they go there instead, for the caller to delete while the symbols are built anew.
    std::pair<int, int> ClearForReinterpret(CScoreItemArray& array, std::pair<int, int> range,
                                            CScoreItemArray* graveyard = nullptr);

protected:
    virtual std::unique_ptr<CNotationInterpreter> CreateInterpreter();
    // A symbol ClearForReinterpret is about to delete: whoever points at it forgets it.
    virtual void OnItemRemoving(CAbstractScoreItem* item) {}

    CSong& m_song;
    CMidiTrack& m_track;

private:
    std::unique_ptr<CStaffPitchMap> m_pOwnStaff;
    const CStaffPitchMap& m_staff;
    std::unique_ptr<CScoreItemArray> m_pItems;
    std::unique_ptr<CNotationInterpreter> m_pInterpreter;
    bool m_bOnDemand = false;
    CInterpretedRanges m_interpreted;
};
