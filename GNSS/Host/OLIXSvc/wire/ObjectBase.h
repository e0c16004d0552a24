#pragma once
// Root of every packet, out-packet and several member objects; arrays of them are destroyed
// through this destructor.
class CObjectBase {
public:
    virtual ~CObjectBase() = default;
};
