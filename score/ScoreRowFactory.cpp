#include "ScoreRowFactory.h"

#include "CNotationTrack.h"
#include "CTrack.h"

std::unique_ptr<CAbstractScoreTrack> CreateScoreRow(CKivMultiTrView* view, CTrack* track)
{
    if (!view || !track)
        return nullptr;
    switch (track->GetKind()) {
    case TK_MIDI:
    case TK_TAB_STRING: return std::make_unique<CNotationTrack>(view, track);
    default: return nullptr;
    }
}
