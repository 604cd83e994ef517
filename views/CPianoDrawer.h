#pragma once
// The keyboard column of an ordinary track: a piano keyboard on its side, key 127 at the top,
// drawn from one picture per semitone (the white keys transparent where black ones cover them),
// and the rows of the piano roll that follow from it. The twelve slots carry each semitone's
// colour and its advance, the distance from its picture's top to that of the next lower slot: at
// zoom 100 white keys lie 18 pixels apart, black keys 11 pixels high, an octave is 126 pixels.
// The column holds ten octaves and keys 120 to 127.
#include "CDrumDrawer.h"

class CPianoDrawer : public CDrumDrawer {
public:
    // The 24 picture ids: the normal pictures of slots 0..11, then the pressed ones.
    static const int kPictureIds[24];

    CPianoDrawer();

    void Draw(CDC* dc) override;
    CSize GetSize() const override;
    CSize GetOctaveSize() const override;
    int KeyFromPoint(CPoint p, int* colour) const override;
    void LoadPicture(int slot, int pictureIndex) override;
    void DrawKey(CDC* dc, const CRect& r, int key) override;
    bool GetSlotRect(int slot, CRect& r) const override;
    int SetKeyPressed(int key, bool pressed) override;
};
