#pragma once
// The row factory of the stacked-lane views: the row class that shows a track of each kind, or
// none. Ordinary and TAB string tracks (kinds 0 and 2) get a notation row, drum tracks (1) a
// drum staff, the TAB track (11) the guitar TAB row; the memo, chord-name, tempo, lyrics,
// time-signature and master-volume tracks (3 to 7, 10) their conductor lanes; the key-signature,
// repeat and tone tracks (8, 9, 12) never get a row; the other kinds get none yet. The caller
// owns the row. User-interface thread.
#include <memory>

class CAbstractScoreTrack;
class CKivMultiTrView;
class CTrack;

std::unique_ptr<CAbstractScoreTrack> CreateScoreRow(CKivMultiTrView* view, CTrack* track);
