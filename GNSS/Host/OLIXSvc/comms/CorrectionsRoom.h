#pragma once
// Where the correction bytes that client ports send go next, as the port layer sees it: whether it
// can take another block now. A corrections port's reader frames no further block while it cannot,
// so the bytes wait in the port (its line or channel buffer) instead of being framed to be dropped.
class CCorrectionsRoom {
public:
    virtual ~CCorrectionsRoom() = default;
    // Asked by port readers in their own threads, before each block; must not wait.
    virtual bool TakesCorrections() = 0;
};
