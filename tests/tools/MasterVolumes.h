#pragma once
// The master volumes of a song's master-volume track, by tick.
#include "CKivSong.h"
#include "CPart.h"
#include "CVolumeEvent.h"
#include "CVolumeTrack.h"

#include <map>

inline std::map<int, int> MasterVolumesOf(CKivSong& song)
{
    std::map<int, int> volumes;
    for (const auto& part : song.GetVolumeTrack()->GetParts())
        for (const auto& entry : part.second->GetEvents())
            volumes[entry.first] = static_cast<CVolumeEvent*>(entry.second)->GetVolume();
    return volumes;
}
