#pragma once
// While a CSongTrackWriter lives, songs stored on its thread have each track's record written by
// it in place of the track's own Store: a capture of the song that notes where each track's
// record lies (the undo of a song-wide edit) stores the song as it stands.
class CArchive;
class CTrack;

class CSongTrackWriter {
public:
    CSongTrackWriter();
    virtual ~CSongTrackWriter();
    CSongTrackWriter(const CSongTrackWriter&) = delete;
    CSongTrackWriter& operator=(const CSongTrackWriter&) = delete;
    // Must write what the track's Store writes.
    virtual void WriteTrack(CArchive& ar, const CTrack& track) = 0;

private:
    CSongTrackWriter* m_pOuter;
};

// A track's record inside the song's Store.
void StoreSongTrack(CArchive& ar, const CTrack& track);
