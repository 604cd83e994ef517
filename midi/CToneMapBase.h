#pragma once
// One page of a tone file: the names for one value of one bank-select byte. Its columns run over
// the other bank-select byte and its rows over programs (keys on drum-tone pages). Which byte the
// page number stands for is the page's orientation: horizontal pages are numbered by the bank
// MSB with the LSB as column, vertical pages the other way round.
//
// Tone files are only read: Store writes nothing. Pages live on the user-interface thread.
#include <array>

#include "CStreamable.h"
#include "CString.h"
#include "WinTypes.h"

class CToneMapBase : public CStreamable {
public:
    static constexpr int kColumns = 128;
    static constexpr int kRows = 128;

    ~CToneMapBase() override;

    void Store(CArchive& ar) const override;
    // Reads the page's rows, the lines that follow its "TONE" line.
    void Load(CArchive& ar) override = 0;
    // The name of the cell in that column and row; empty when there is none. CP936 bytes.
    virtual CString GetName(WORD column, int row) const = 0;

    // Set by the file reader before Load. The selector and page number keep the low 8 bits of
    // the numbers in the file.
    void SetHeader(bool vertical, BYTE horizontalSelector, BYTE pageNumber, CString pageName);
    bool IsVertical() const { return m_vertical; }
    BYTE GetHorizontalSelector() const { return m_horizontalSelector; }
    BYTE GetPageNumber() const { return m_pageNumber; }
    // CP936 bytes, as in the file.
    CString GetPageName() const { return m_pageName; }

    // Whether some cell of the page stood in this column; false outside 0-127.
    bool HasColumn(WORD column) const { return column < kColumns && m_presence[column] != 0; }

protected:
    CToneMapBase() = default;

    void ClearPresence() { m_presence.fill(0); }
    void SetPresent(int column) { m_presence.at(column) = 1; }

private:
    bool m_vertical = false;
    BYTE m_horizontalSelector = 0;
    BYTE m_pageNumber = 0;
    CString m_pageName;
    std::array<BYTE, kColumns> m_presence{};
};
