#pragma once
// What the song model asks of the MIDI engine's port table: the device behind a port and the
// controller values last sent on a channel. The model may not depend on the engine, so the engine
// fills this interface and registers it at start-up; without one registered every question gets
// the answer of a closed port with an empty cache.
class CMidiDeviceDX;

class CPortTableLink {
public:
    // The value of a controller that nothing has been sent for yet (the cache's unset mark).
    static constexpr int kUnsetValue = 0xFF;

    // The device of the port-table entry, null when the entry is closed or the port is out of
    // range.
    virtual CMidiDeviceDX* GetPortDevice(int port) const = 0;
    // The value last sent for the controller on the port and channel, or kUnsetValue.
    virtual int GetSentController(int port, int channel, int controller) const = 0;

    // The registered table, or null. Registered at start-up before any other thread runs and
    // cleared at exit; the pointer itself is atomic, acquire/release.
    static CPortTableLink* Get();
    static void Set(CPortTableLink* link);

protected:
    ~CPortTableLink() = default;
};
