#pragma once
// The base of everything the song holds in time. An event is shared by the lists and maps that
// hold it through an intrusive reference count and dies when the last of them lets go; its serial
// number names one logical event across the clipboard, undo snapshots and pasted copies.
//
// Threads: the user-interface thread edits events, the MIDI thread creates recorded ones and the
// timer thread reads them while playing. The reference count and the serial counter are atomic so
// that taking and releasing references and creating events may happen on any of them; the other
// fields are plain and belong to the song's editing rules.
#include <algorithm>
#include <atomic>
#include <climits>
#include <vector>

#include "CPosLength.h"
#include "SmallObjectPool.h"

class CXmlLexer;
class CXmlWriter;

// The class of an event; it tags the events of a stored event list and selects the edit strategy.
enum EEventType : int {
    EET_MIDI = 0,
    EET_TEMPO = 1,
    EET_BEAT = 2,
    EET_KEYSIG = 3,
    EET_VOLUME = 4,
    EET_REPEAT = 5,
};

class CMusicEvent : public CPosLength {
public:
    static constexpr int NO_OWNER = INT_MIN;
    // Events and tracks name an entry of the port table (sixteen, the two outputs first) and one
    // of the sixteen channels.
    static constexpr int kPorts = 16;
    static constexpr int kChannels = 16;
    static constexpr bool IsPort(int port) { return port >= 0 && port < kPorts; }
    static constexpr bool IsChannel(int channel) { return channel >= 0 && channel < kChannels; }
    // The next serial number to hand out; starts at 1, raised above every loaded serial.
    static std::atomic<int> s_nNextSerial;

    // While one lives, events loaded on its thread keep their stored serials without raising the
    // counter: for records from outside the song (the clipboard), whose events are renumbered
    // before they enter it.
    class ForeignSerials {
    public:
        ForeignSerials() { ++s_foreignDepth; }
        ~ForeignSerials() { --s_foreignDepth; }
        ForeignSerials(const ForeignSerials&) = delete;
        ForeignSerials& operator=(const ForeignSerials&) = delete;
    };

    // While one lives, events loaded on its thread raise the serial counter once, when it ends,
    // above the highest serial they brought: a compare-and-swap for each event waited for every
    // store before it, a sixth of a song's load. A scope inside another leaves it in charge.
    class LoadedSerials {
    public:
        LoadedSerials();
        ~LoadedSerials();
        LoadedSerials(const LoadedSerials&) = delete;
        LoadedSerials& operator=(const LoadedSerials&) = delete;

    private:
        friend class CMusicEvent;
        bool m_bActive;
        int m_nHighest = 0;
    };

    CMusicEvent();
    // An event whose record is read next: the record brings the serial, so none is taken from
    // the counter, a locked add on a cache line every thread shares.
    struct ToBeLoaded {};
    explicit CMusicEvent(ToBeLoaded) : m_nSerial(0) {}
    CMusicEvent(int port, int channel, int tick, int length);
    // A new serial, no references and stale cached times; every other field copied.
    CMusicEvent(const CMusicEvent& other);
    // Keeps the target's serial and reference count.
    CMusicEvent& operator=(const CMusicEvent& other);
    ~CMusicEvent() override;

    // Events come from the small-object pool: a song holds them by the hundred thousand. The
    // virtual destructor hands the sized delete the size of the most derived class.
    static void* operator new(std::size_t size) { return kiv::PoolAllocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { kiv::PoolFree(p, size); }

    virtual EEventType GetType() const = 0;
    // A new event of the same class and content with a new serial; the caller owns it.
    virtual CMusicEvent* Clone() const = 0;
    // A clone when from <= tick < to, else null.
    virtual CMusicEvent* CloneIfInRange(const CPos& from, const CPos& to) const = 0;
    // The text form (CXmlLexer.h, CXmlWriter.h). ReadXml reads the element whose start tag was
    // just read, up to its end tag, and returns the value WriteXml was given where the element
    // carries it (the "at" of a conductor event, a repeat mark's value), else 0. WriteXml's value
    // is that "at" or value, for a MIDI event the tick origin added to its tick.
    virtual int ReadXml(CXmlLexer& lexer) = 0;
    virtual void WriteXml(int level, CXmlWriter& writer, int value) const = 0;

    int GetSerial() const { return m_nSerial; }
    void SetSerial(int serial)
    {
        m_nSerial = serial;
        Changing();
    }
    void RenewSerial();

    // Each list or map that holds the event takes one reference and releases it when it lets the
    // event go; the release that brings the count to 0 or below destroys the event.
    void AddRef() { m_nRefCount.fetch_add(1, std::memory_order_relaxed); }
    // The first reference to an event no other thread can reach yet (one just read from a
    // file): a plain store, where a locked add would first wait for the stores of its fields.
    void AddFirstRef() { m_nRefCount.store(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_nRefCount.load(std::memory_order_relaxed); }

    int GetPort() const { return m_nPort; }
    void SetPort(int port)
    {
        Changing();
        m_nPort = port;
    }
    int GetChannel() const { return m_nChannel; }
    void SetChannel(int channel)
    {
        Changing();
        m_nChannel = channel;
    }
    bool IsSelected() const { return m_bSelected; }
    void SetSelected(bool selected) { ChangeSelected(selected); }
    // Whether any event of the process is selected: while none is, a walk for the selection
    // finds nothing and need not look, however big the song (an undo, a deselection).
    static bool AnySelected() { return s_nSelected.load(std::memory_order_relaxed) > 0; }
    // The events of the process whose flag is set and that some list holds, in no order,
    // wherever they are (a song, the clipboard, an undo list): a search for a song's selection
    // follows these instead of walking the song. Each comes with a reference taken for the
    // caller, who releases it: another thread may let go of an event the song no longer holds.
    static std::vector<CMusicEvent*> TakeSelectedEvents();
    static long SelectedCount() { return s_nSelected.load(std::memory_order_relaxed); }
    int GetOwnerId() const { return m_nOwnerId; }
    void SetOwnerId(int id)
    {
        Changing();
        m_nOwnerId = id;
    }
    // Transient display state of edit requests (4 about to be inserted, 1 blinking before
    // removal); copied with the event, never stored.
    WORD GetState() const { return m_wState; }
    void SetState(WORD state) { m_wState = state; }

    // The 0-based measure, beat and tick of GetTick() on g_pCurrentBeatMap; negative ticks count
    // as 0, and without a map all three are 0.
    void GetMBT(int& measure, int& beat, int& tick) const;

    void Store(CArchive& ar) const override;
    // A serial the counter cannot have handed out (below 1, or the top of the range), or a port
    // or channel that names none, is a format error.
    void Load(CArchive& ar) override;

    static constexpr size_t kStoredBytes = CPosLength::kStoredBytes + 17;
    void PutFields(CFieldWriter& out) const;
    void GetFields(CFieldReader& in);

protected:
    // The open change logs note the event by its serial as it is now: a change of the serial
    // notes it again after.
    void NoteChange() const override;

private:
    static int TakeSerial() { return s_nNextSerial.fetch_add(1, std::memory_order_relaxed); }

    // Keeps the set and the count of selected events with the flag.
    void ChangeSelected(bool selected)
    {
        if (selected != m_bSelected)
            FileSelected(selected);
    }
    void FileSelected(bool selected);

    static void RaiseSerialAbove(int serial);

    static thread_local int s_foreignDepth;  // ForeignSerials alive on this thread
    static thread_local LoadedSerials* s_pLoadedSerials;  // the scope in charge on this thread
    static std::atomic<long> s_nSelected;     // live events whose flag is set: the set's size

    int m_nSerial;
    std::atomic<int> m_nRefCount{0};
    int m_nPort = 0;
    int m_nChannel = 0;
    int m_nOwnerId = NO_OWNER;
    WORD m_wState = 0;
    bool m_bSelected = false;
};

inline void CMusicEvent::PutFields(CFieldWriter& out) const
{
    CPosLength::PutFields(out);
    out << std::int32_t(m_nSerial) << std::int32_t(m_nPort) << std::int32_t(m_nChannel)
        << m_bSelected << std::int32_t(m_nOwnerId);
}

// Forced inline: the compilers left it a call in a note's load, the record a song holds most of.
[[gnu::always_inline]] inline void CMusicEvent::GetFields(CFieldReader& in)
{
    CPosLength::GetFields(in);
    std::int32_t serial = 0;
    bool selected = false;
    in >> serial >> m_nPort >> m_nChannel >> selected >> m_nOwnerId;
    ChangeSelected(selected);
    // The counter must end above every loaded serial; one at the top of the range would leave
    // no serial for the next event.
    if (serial < 1 || serial == INT_MAX || !IsPort(m_nPort) || !IsChannel(m_nChannel))
        ThrowFormatError();
    m_nSerial = serial;
    Changing();
    if (s_foreignDepth > 0)
        return;
    if (LoadedSerials* scope = s_pLoadedSerials)
        scope->m_nHighest = std::max(scope->m_nHighest, serial);
    else
        RaiseSerialAbove(serial);
}

