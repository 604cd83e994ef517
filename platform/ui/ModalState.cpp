#include "ModalState.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <deque>
#include <utility>

namespace kiv {

namespace {

struct ModalStateData {
    int depth = 0;
    std::deque<std::function<void()>> calls;
    bool posted = false;   // a turn of the loop will look at the calls
    bool calling = false;  // a call runs (perhaps in a modal state of its own)
    bool unattended = false;

    static ModalStateData& Get()
    {
        static ModalStateData data;
        return data;
    }

    void Schedule()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (posted || calling || depth > 0 || calls.empty() || !app)
            return;
        posted = true;
        QMetaObject::invokeMethod(app, [this] { RunNext(); }, Qt::QueuedConnection);
    }

    // One call a turn: the loop serves input, painting and sockets between two of them.
    void RunNext()
    {
        posted = false;
        if (calling || depth > 0 || calls.empty())
            return;
        std::function<void()> call = std::move(calls.front());
        calls.pop_front();
        calling = true;
        struct Done {
            ModalStateData& data;
            ~Done()
            {
                data.calling = false;
                data.Schedule();
            }
        } done{*this};
        call();
    }
};

}  // namespace

ModalScope::ModalScope() { ++ModalStateData::Get().depth; }

ModalScope::~ModalScope()
{
    ModalStateData& data = ModalStateData::Get();
    if (--data.depth == 0)
        data.Schedule();
}

bool IsModal() { return ModalStateData::Get().depth > 0; }

void CallWhenNotModal(std::function<void()> call)
{
    if (!call)
        return;
    ModalStateData& data = ModalStateData::Get();
    data.calls.push_back(std::move(call));
    data.Schedule();
}

void DropCallsWhenNotModal() { ModalStateData::Get().calls.clear(); }

void SetUnattended(bool unattended) { ModalStateData::Get().unattended = unattended; }
bool IsUnattended() { return ModalStateData::Get().unattended; }

}  // namespace kiv
