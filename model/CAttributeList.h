#pragma once
// The marks attached to one MIDI event, in the order they were added.
#include <vector>

#include "CAttribute.h"

class CAttributeList : public CStreamable {
public:
    using const_iterator = std::vector<CAttribute>::const_iterator;

    // Appends a copy; the returned element stays valid until the list next changes.
    CAttribute& Add(const CAttribute& attribute);
    const_iterator Erase(const_iterator pos) { return m_items.erase(pos); }
    void RemoveAll() { m_items.clear(); }

    int GetCount() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

    void Store(CArchive& ar) const override;
    // Appends the stored attributes to those already in the list.
    void Load(CArchive& ar) override;

    friend bool operator==(const CAttributeList& a, const CAttributeList& b)
    {
        return a.m_items == b.m_items;
    }

private:
    std::vector<CAttribute> m_items;
};
