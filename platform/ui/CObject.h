#pragma once
// The root of objects passed around by base pointer (update hints, documents' items); it only
// gives them a virtual destructor and a type to be told apart with dynamic_cast.
class CObject {
public:
    virtual ~CObject() = default;
};
