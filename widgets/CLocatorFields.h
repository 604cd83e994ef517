#pragma once
// What the locator shows and how it is typed: three fields, measure (1-999), beat (1 to the
// numerator in force) and tick (0 to the beat's last tick), over a measure:beat:tick position that
// carries and borrows through the song's beat map. No window here: the locator control paints
// these fields and feeds them its keys and clicks; each change it should tell its toolbar comes
// back as a notice. User-interface thread.
#include "CMBT.h"
#include "CString.h"

#include <array>
#include <functional>

class CMBTOwner;

class CLocatorFields {
public:
    enum EField { MEASURE = 0, BEAT = 1, TICK = 2, COUNT = 3 };
    // Bits of the fields a change touched (what the control redraws).
    static constexpr int kAllFields = 7;

    struct Field {
        const char* format;
        int digits;
        int minimum;
        int maximum;
        int value = -1;  // -1: nothing yet (shown as 0)
        bool selected = false;
    };
    // A field became active or changed (code 2, with the minimum, maximum and value of the field
    // concerned, or none), or the control lost the focus or a click hit no field (code -1).
    using Notice = std::function<void(int code, const int* minMaxValue)>;

    CLocatorFields();
    void SetNotice(Notice notice) { m_notice = std::move(notice); }

    // The song the position refers to; null resets the fields to 001:01:000.
    void SetSong(const CMBTOwner* song);
    const CMBTOwner* GetSong() const { return m_pSong; }
    // Shows the position; beat and tick are clamped to the signature in force at the measure
    // (with a song). Answers the bits of the fields that changed.
    int SetFields(int measure, int beat, int tick);
    // Steps the field by delta with carry into the next field (nothing below tick 0). Answers the
    // bits of the fields that changed; a change is told (code 2, the tick field's range).
    int StepField(int field, int delta);
    // The field's value (its minimum while nothing is set) and its range.
    int GetField(int field, int* minimum = nullptr, int* maximum = nullptr) const;
    // Brings every field into its range; the clamped values go to the out arguments when given.
    int ClampFields(int* measure = nullptr, int* beat = nullptr, int* tick = nullptr);
    // The position takes the fields' values.
    void StoreFields();
    // The absolute tick of the fields on the program's beat map (0 before its first signature).
    int GetAbsoluteTick() const;
    const CMBT& GetPosition() const { return m_position; }

    // ---- Input ----
    // Selects the field (the others not; -1 none); answers the bits of the fields whose mark changed.
    int Select(int field);
    int GetSelected() const;
    // A click on a field (or -1 for none): it becomes the selected one and is told.
    int Click(int field);
    void FocusGained();
    int FocusLost();
    // Keys while a field is selected: Tab (Shift+Tab), Left and Right move the selection (wrapping),
    // Up and Down step the field, Delete sets every field to its minimum. FALSE for other keys.
    bool KeyDown(unsigned virtualKey, bool shift, int* changed);
    // A digit typed into the selected field: the first one since the field was chosen (or the
    // fields were set or stepped) replaces its value, the next ones join it (value * 10 + digit,
    // keeping its last digits). Takes effect with Enter (the toolbar's).
    int TypeDigit(int digit);

    // The field's text as shown ("%03d", "%02d", "%03d"; nothing set shows 0).
    CString Text(int field) const;
    const Field& GetFieldInfo(int field) const { return m_fields[std::size_t(field)]; }

private:
    void Tell(int code, int field);
    int Bit(int field) const { return 1 << field; }

    std::array<Field, COUNT> m_fields;
    const CMBTOwner* m_pSong = nullptr;
    CMBT m_position;
    Notice m_notice;
    bool m_bTyping = false;  // digits typed into the selected field since it was chosen
};
