/*
 * Chooses the row class for a track by the track's kind and builds it with the view and the track.
 */
#include "ScoreRowFactory.h"

#include "CBeatConductorTrack.h"
#include "CChordConductorTrack.h"
#include "CDrumNotationTrack.h"
#include "CLyricConductorTrack.h"
#include "CMemoConductorTrack.h"
#include "CStaveNotationTrack.h"
#include "CTabNotationTrack.h"
#include "CTempoConductorTrack.h"
#include "CTrack.h"
#include "CVolumeConductorTrack.h"

std::unique_ptr<CAbstractScoreTrack> CreateScoreRow(CKivMultiTrView* view, CTrack* track)
{
    // A missing view or track gives the same null as a kind without a row, so a caller can't tell
    // the two apart and must test the result before using it.
    if (!view || !track)
        return nullptr;
    switch (track->GetKind()) {
    case TK_MIDI:
    case TK_TAB_STRING: return std::make_unique<CStaveNotationTrack>(view, track);
    case TK_DRUM: return std::make_unique<CDrumNotationTrack>(view, track);
    case TK_TAB: return std::make_unique<CTabNotationTrack>(view, track);
    case TK_MEMO: return std::make_unique<CMemoConductorTrack>(view, track);
    case TK_CODE_NAME: return std::make_unique<CChordConductorTrack>(view, track);
    case TK_TEMPO: return std::make_unique<CTempoConductorTrack>(view, track);
    case TK_BEAT: return std::make_unique<CBeatConductorTrack>(view, track);
    case TK_LYRICS: return std::make_unique<CLyricConductorTrack>(view, track);
    case TK_VOLUME: return std::make_unique<CVolumeConductorTrack>(view, track);
    // A new kind shows no row until it gets a case here.
    default: return nullptr;
    }
}
