#pragma once
// A note of a group, over any note class T with the interface of CSingleNoteItem: the members
// are chained in tick order, the members of a chord one after another at equal ticks. The
// symbol array owns every member; members only point at each other.
//
// User-interface thread only.
#include <memory>

#include "CSingleNoteItem.h"

template <class T>
class CMultiNoteItem : public T {
public:
    explicit CMultiNoteItem(const CStaffPitchMap* staff) : T(staff) {}
    // Outside any group.
    CMultiNoteItem(const CMultiNoteItem& other) : T(other) {}
    explicit CMultiNoteItem(const T& plain) : T(plain) {}
    // The neighbours forget this member.
    ~CMultiNoteItem() override
    {
        if (m_pGroupPrevious && m_pGroupPrevious->GetGroupNext() == this)
            m_pGroupPrevious->SetGroupNext(nullptr);
        if (m_pGroupNext && m_pGroupNext->GetGroupPrevious() == this)
            m_pGroupNext->SetGroupPrevious(nullptr);
    }

    int GetKind() const override { return SIK_MULTI_NOTE; }
    std::unique_ptr<CAbstractScoreItem> Clone() const override { return std::make_unique<CMultiNoteItem>(*this); }

    virtual bool IsFirst() const { return !m_pGroupPrevious; }
    virtual bool IsLast() const { return !m_pGroupNext; }
    // One side only: whoever links a group sets both.
    void SetPrevious(CSingleNoteItem* item) { m_pGroupPrevious = item; }
    void SetNext(CSingleNoteItem* item) { m_pGroupNext = item; }

    CSingleNoteItem* GetGroupPrevious() const override { return m_pGroupPrevious; }
    CSingleNoteItem* GetGroupNext() const override { return m_pGroupNext; }
    void SetGroupPrevious(CSingleNoteItem* item) override { m_pGroupPrevious = item; }
    void SetGroupNext(CSingleNoteItem* item) override { m_pGroupNext = item; }

private:
    CSingleNoteItem* m_pGroupPrevious = nullptr;
    CSingleNoteItem* m_pGroupNext = nullptr;
};
