#pragma once
// A typed mark that editors attach to a MIDI event (text annotation, dynamics, crescendo span,
// link to another note by serial, note mark). The song model only carries, copies and stores it;
// the meaning of x, y and the text belongs to the operation that attached it.
#include "CStreamable.h"
#include "CString.h"

class CAttribute : public CStreamable {
public:
    explicit CAttribute(int type = 0) : m_nType(type) {}
    CAttribute(int type, int x, int y, CString text)
        : m_nType(type), m_nX(x), m_nY(y), m_strText(std::move(text)) {}

    int GetType() const { return m_nType; }
    void SetType(int type) { m_nType = type; }
    int GetX() const { return m_nX; }
    void SetX(int x) { m_nX = x; }
    int GetY() const { return m_nY; }
    void SetY(int y) { m_nY = y; }
    const CString& GetText() const { return m_strText; }
    void SetText(CString text) { m_strText = std::move(text); }

    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

    friend bool operator==(const CAttribute& a, const CAttribute& b)
    {
        return a.m_nType == b.m_nType && a.m_nX == b.m_nX && a.m_nY == b.m_nY
            && a.m_strText == b.m_strText;
    }

private:
    int m_nType;
    int m_nX = 0;
    int m_nY = 0;
    CString m_strText;
};
