/*
 * Loads the library with dlopen, binds each function listed in MotionfitFunctions.inc by its
 * exported name, and calls ReleaseWrapper after binding and again before dlclose; a missing
 * library or export becomes a test failure rather than a crash.
 */
#include "MotionfitLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace motionfit::test {

MotionfitLibrary::MotionfitLibrary() : m_handle(dlopen(MOTIONFIT_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (!m_handle) {
        ADD_FAILURE() << "cannot load " << MOTIONFIT_LIBRARY_PATH << ": " << dlerror();
        return;
    }
// Each name becomes a lookup cast to that function's pointer type; a failed lookup stays null, so
// later calls must check it.
#define MOTIONFIT_FUNCTION(name)                                            \
    name = reinterpret_cast<decltype(&::name)>(Symbol(#name));              \
    if (!name) ADD_FAILURE() << "libMotionfit.so does not export " #name;
#include "MotionfitFunctions.inc"
#undef MOTIONFIT_FUNCTION
    if (ReleaseWrapper) ReleaseWrapper();
}

MotionfitLibrary::~MotionfitLibrary() {
    if (!m_handle) return;
    if (ReleaseWrapper) ReleaseWrapper();
    dlclose(m_handle);
}

void* MotionfitLibrary::Symbol(const char* name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

} // namespace motionfit::test
