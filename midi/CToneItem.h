#pragma once
// One named cell of a tone-file page. The name is the cell's text exactly as the file holds it:
// CP936 bytes, not the UTF-8 of other strings; convert with kiv::Cp936ToUtf8 where it is shown.
#include "CString.h"
#include "WinTypes.h"

class CToneItem {
public:
    CToneItem() = default;
    CToneItem(CString name, BYTE selectorA, BYTE selectorB, BYTE row)
        : m_name(std::move(name)), m_selectorA(selectorA), m_selectorB(selectorB), m_row(row) {}
    virtual ~CToneItem();
    CToneItem(const CToneItem&) = default;
    CToneItem& operator=(const CToneItem&) = default;

    CString m_name;
    BYTE m_selectorA = 0;  // the column that lookups match against
    BYTE m_selectorB = 0;
    BYTE m_row = 0;        // line 0-127 within the page: a program, or a key on drum-tone pages
};
