#pragma once
// What the song model needs of the score's drum-staff assignment (CDrumAssign, which derives from
// this): the drum-staff voice of an event. The song creates one per song through the factory that
// the score registers at start-up, owns it, and lends it to the drum track; without a factory the
// song has none and every drum note counts as one voice.
//
// Threads: user-interface thread.
#include <memory>

class CMusicEvent;

class CDrumAssignBase {
public:
    using Factory = std::unique_ptr<CDrumAssignBase> (*)();

    virtual ~CDrumAssignBase() = default;
    // 1 or 0 for a note or a stored rest, -1 for any other event; two events are in the same
    // voice when the values are equal.
    virtual int GetVoice(const CMusicEvent* event) const = 0;

    // A new assignment from the registered factory, or null when none is registered.
    static std::unique_ptr<CDrumAssignBase> Create();
    static void SetFactory(Factory factory);

private:
    static Factory s_pFactory;
};
