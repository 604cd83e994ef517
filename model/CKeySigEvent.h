#pragma once
// A key-signature change: the start of one section of the key-signature map. The section's start
// tick is the event's time; SetTick moves the position's tick with it.
#include "CMusicEvent.h"

class CKeySigEvent : public CMusicEvent {
public:
    CKeySigEvent() : CKeySigEvent(0, false, 0) {}
    CKeySigEvent(int key, bool minor, int startTick);
    CKeySigEvent(const CKeySigEvent& other) = default;

    EEventType GetType() const override { return EET_KEYSIG; }
    CKeySigEvent* Clone() const override { return new CKeySigEvent(*this); }
    // Key signatures are never copied by range.
    CMusicEvent* CloneIfInRange(const CPos&, const CPos&) const override { return nullptr; }
    int ReadXml(CXmlLexer& lexer) override;
    void WriteXml(int level, CXmlWriter& writer, int at) const override;

    int GetTick() const override { return m_nStartTick; }
    void SetTick(int tick) override;

    // Sharps positive, flats negative, -7 to 7.
    int GetKey() const { return m_nKey; }
    void SetKey(int key) { m_nKey = key; }
    bool IsMinor() const { return m_bMinor; }
    void SetMinor(bool minor) { m_bMinor = minor; }

    void Store(CArchive& ar) const override;
    // A key of more than seven sharps or flats, a start outside the tick limit, or an owner other
    // than the key-signature track is a format error.
    void Load(CArchive& ar) override;

private:
    int m_nKey;
    int m_nStartTick;
    bool m_bMinor;
};
