#pragma once
// A view that keeps every update it is sent, decoded: the hint's code and track (CHintParam),
// and what its hint object held at that moment (hint objects live only for the call).
#include <vector>

#include "CEventList.h"
#include "CHintParam.h"
#include "CDocument.h"
#include "CUpdateHint.h"
#include "CView.h"
#include "EKivHint.h"

class RecordingView : public CView {
public:
    struct Update {
        CView* sender = nullptr;
        int code = 0;
        int track = 0;
        bool hasTickRange = false;
        std::vector<int> tracks;  // of a CUpdateHintTickRange
        STickRange range;
        int eventCount = -1;      // of a CUpdateHintEventList
    };

    ~RecordingView() override
    {
        if (CDocument* document = GetDocument())
            document->RemoveView(this);
    }

    void OnDraw(CDC*) override {}
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override
    {
        const CHintParam param(hint);
        Update update;
        update.sender = sender;
        update.code = param.code;
        update.track = param.track;
        if (param.code == KIVHINT_TRACK_SELECTED) {
            // The object argument carries a value, not an object.
        } else if (auto* ticks = dynamic_cast<CUpdateHintTickRange*>(hintObject)) {
            update.hasTickRange = true;
            update.tracks = ticks->tracks;
            update.range = ticks->range;
        } else if (auto* list = dynamic_cast<CUpdateHintEventList*>(hintObject)) {
            update.eventCount = list->events ? list->events->GetCount() : 0;
        }
        updates.push_back(update);
    }
    // The codes received, in order.
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const Update& update : updates)
            codes.push_back(update.code);
        return codes;
    }

    std::vector<Update> updates;

protected:
    // Never created as a window: nothing to delete itself with.
    void PostNcDestroy() override {}
};
