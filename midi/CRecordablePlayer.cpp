/*
 * Gives the player its destructor; everything else comes from CSimplePlayer.
 */
#include "CRecordablePlayer.h"

CRecordablePlayer::~CRecordablePlayer() = default;
