#pragma once
// Drawing objects keep plain values (a pen is a style, width and colour); the device context turns
// them into Qt objects when it draws. So they can be made, copied and selected anywhere on the
// user-interface thread, with or without a window.
class CGdiObject {
public:
    enum class Kind { Pen, Brush, Font, Bitmap, Region };
    virtual ~CGdiObject() = default;
    virtual Kind GetKind() const = 0;
    // A stock or a deleted object has nothing to delete; the call keeps the familiar shape.
    virtual bool DeleteObject() = 0;
    bool IsValid() const { return m_bValid; }

protected:
    bool m_bValid = false;
};
