#pragma once
// The document's player: a CSimplePlayer whose song may be recorded into (the record commands
// and the input device are the base's).
#include "CSimplePlayer.h"

class CRecordablePlayer : public CSimplePlayer {
public:
    using CSimplePlayer::CSimplePlayer;
    ~CRecordablePlayer() override;
};
