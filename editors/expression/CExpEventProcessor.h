#pragma once
// What applying a shape makes of it, one processor for each kind: the value the shape has at a
// tick, and a new event of the kind there (controllers, pitch bend and the bend range), or
// nothing (velocities, which change the notes that are there). One processor lives for one
// apply. User-interface thread.
#include "CExpBodyView.h"

#include <memory>
#include <vector>

class CMidiEvent;

class CExpBodyView::CEventProcessor {
public:
    using STickValue = CExpBodyView::STickValue;

    explicit CEventProcessor(const CExpBodyView& body) : m_body(body) {}
    virtual ~CEventProcessor() = default;

    // The controller written (255: no control change).
    virtual int GetController() const { return 255; }
    // The shape's value at the tick (points: the shape's, from left to right, never empty).
    virtual STickValue GetTickValue(int tick, const std::vector<CPoint>& points) const = 0;
    // A new event at the tick with the shape's value there; null for a kind that makes none.
    virtual std::unique_ptr<CMidiEvent> CreateEventAtTick(int tick, const std::vector<CPoint>& points) const = 0;
    // A new event at the tick and value of one shape point.
    virtual std::unique_ptr<CMidiEvent> CreateEventAtPoint(CPoint point) const = 0;

    void SetRange(STickRange range) { m_range = range; }
    void SetPortChannel(int port, int channel)
    {
        m_nPort = port;
        m_nChannel = channel;
    }
    // The processor of a kind.
    static std::unique_ptr<CEventProcessor> ForKind(const CExpBodyView& body, const SExpKind& kind);

protected:
    // The first point at or right of the tick's x (the last point when none is).
    CPoint PointAt(int tick, const std::vector<CPoint>& points) const;
    // As PointAt, but the range's ends take the first and the last point.
    CPoint RangePointAt(int tick, const std::vector<CPoint>& points) const;

    const CExpBodyView& m_body;
    STickRange m_range;
    int m_nPort = 0;
    int m_nChannel = 0;
};

// Velocities: the value of the shape's point at the note's tick.
class CVelocityModifier : public CExpBodyView::CEventProcessor {
public:
    using CEventProcessor::CEventProcessor;
    STickValue GetTickValue(int tick, const std::vector<CPoint>& points) const override;
    std::unique_ptr<CMidiEvent> CreateEventAtTick(int, const std::vector<CPoint>&) const override { return nullptr; }
    std::unique_ptr<CMidiEvent> CreateEventAtPoint(CPoint) const override { return nullptr; }
};

// Control changes of one controller.
class CControlCreator : public CExpBodyView::CEventProcessor {
public:
    CControlCreator(const CExpBodyView& body, int controller) : CEventProcessor(body), m_nController(controller) {}
    int GetController() const override { return m_nController; }
    STickValue GetTickValue(int tick, const std::vector<CPoint>& points) const override;
    std::unique_ptr<CMidiEvent> CreateEventAtTick(int tick, const std::vector<CPoint>& points) const override;
    std::unique_ptr<CMidiEvent> CreateEventAtPoint(CPoint point) const override;

protected:
    // The event of the kind with the value at the tick.
    virtual std::unique_ptr<CMidiEvent> MakeEvent(int tick, int value) const;

private:
    int m_nController;
};

// Pitch bend: the value in the event's first data field.
class CPitchBendCreator : public CControlCreator {
public:
    explicit CPitchBendCreator(const CExpBodyView& body) : CControlCreator(body, 255) {}
    STickValue GetTickValue(int tick, const std::vector<CPoint>& points) const override;

protected:
    std::unique_ptr<CMidiEvent> MakeEvent(int tick, int value) const override;
};

// Pitch-bend sensitivity: RPN 0/0 messages of 0 to 24 semitones.
class CPitchBendRangeCreator : public CControlCreator {
public:
    explicit CPitchBendRangeCreator(const CExpBodyView& body) : CControlCreator(body, 255) {}
    STickValue GetTickValue(int tick, const std::vector<CPoint>& points) const override;

protected:
    std::unique_ptr<CMidiEvent> MakeEvent(int tick, int value) const override;
};
