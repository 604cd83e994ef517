#pragma once
// What a measure position needs of the song it belongs to: the song's end, which bounds
// CMBT::ClampToEnd and CMBT::ClampToMax. The song implements it.
class CMBTOwner {
public:
    // The first tick after the song.
    virtual int GetEndTick() const = 0;

protected:
    ~CMBTOwner() = default;
};
