#pragma once
// What CBarIterator calls for each bar it walks, each line in it and around the walk. Every
// operation is empty in the base: a visitor takes what it draws from the iterator's fields.
class CBarIterator;

class CGridVisitor {
public:
    virtual ~CGridVisitor() = default;
    virtual void Begin(CBarIterator& it) {}
    // The bar's start (line x and line tick are the bar's first).
    virtual void OnBarLine(CBarIterator& it) {}
    // A grid step that is not on a beat.
    virtual void OnGridLine(CBarIterator& it) {}
    // A grid step on a beat (the bar's first step always is one).
    virtual void OnBeatLine(CBarIterator& it) {}
    virtual void OnBarEnd(CBarIterator& it) {}
    // Its answer is the walk's.
    virtual int End(CBarIterator& it) { return 0; }
};
