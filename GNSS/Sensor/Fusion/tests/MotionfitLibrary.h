#pragma once
// libMotionfit.so as an outside calibration program sees it: loaded with dlopen, every function
// bound by name. Each test starts and ends with a fresh state object.
#include "Sensor/Fusion/Motionfit.h"

namespace motionfit::test {

class MotionfitLibrary {
public:
    MotionfitLibrary();
    ~MotionfitLibrary();
    MotionfitLibrary(const MotionfitLibrary&) = delete;
    MotionfitLibrary& operator=(const MotionfitLibrary&) = delete;

    // The address of an export by name, or null.
    void* Symbol(const char* name) const;

#define MOTIONFIT_FUNCTION(name) decltype(&::name) name = nullptr;
#include "MotionfitFunctions.inc"
#undef MOTIONFIT_FUNCTION

private:
    void* m_handle = nullptr;
};

} // namespace motionfit::test
