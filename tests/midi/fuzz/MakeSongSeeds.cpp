// Writes the seeds of the song-file fuzz target: every Standard MIDI File of the folders given,
// imported as the document imports it and stored as a song file into the output folder under
// its own name with ".kiv" added. Files that do not import are left out.
//
//   make_song_seeds OUT_DIR MIDI_DIR...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "CSMFImporter.h"
#include "SongFuzzing.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_song_seeds OUT_DIR MIDI_DIR...\n");
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    int written = 0;
    for (int i = 2; i < argc; ++i) {
        for (const auto& entry : fs::directory_iterator(argv[i])) {
            ResetSongState();
            CKivSong song;
            if (!CSMFImporter(&song).ImportFile(entry.path().c_str()))
                continue;
            const std::vector<BYTE> stored = StoreSongFile(song);
            std::ofstream(out / (entry.path().filename().string() + ".kiv"), std::ios::binary)
                .write(reinterpret_cast<const char*>(stored.data()), std::streamsize(stored.size()));
            ++written;
        }
    }
    std::printf("make_song_seeds: %d songs\n", written);
    return written > 0 ? 0 : 1;
}
