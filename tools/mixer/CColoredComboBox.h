#pragma once
// An owner-drawn drop-down list whose items may have colours of their own: the drum assignment
// marks the notes already placed on the drum staff. The drop-down list shows an item in its own
// colours; the selection field always shows the default ones, so a marked note does not look
// chosen there.
#include "CComboBox.h"

#include <map>

class CColoredComboBox : public CComboBox {
public:
    struct SColors {
        COLORREF text;
        COLORREF selectedText;
        COLORREF background;
        COLORREF selectedBackground;
    };

    CColoredComboBox();

    void SetDefaultColors(const SColors& colors) { m_defaultColors = colors; }
    const SColors& GetDefaultColors() const { return m_defaultColors; }
    // The height of a line of the combo's font (its parent's when it has none of its own), with a
    // pixel of room above and below.
    int GetItemHeight() const;

    void DrawItem(DRAWITEMSTRUCT* dis) override;
    void MeasureItem(MEASUREITEMSTRUCT* mis) override;

    // Colours by item index; the caller fills and clears it.
    std::map<int, SColors> m_itemColors;

private:
    SColors m_defaultColors;
};
