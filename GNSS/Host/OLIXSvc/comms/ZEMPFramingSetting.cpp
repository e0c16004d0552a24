/*
 * Keeps the framing choice in one atomic flag, newer by default; relaxed order suffices as the
 * flag guards no other data.
 */
#include "Host/OLIXSvc/comms/ZEMPFramingSetting.h"

#include <atomic>

namespace {
std::atomic<bool> g_newerFraming{true};
} // namespace

bool ZEMPExtendedFraming()
{
    return g_newerFraming.load(std::memory_order_relaxed);
}

void SetZEMPExtendedFraming(bool newer)
{
    g_newerFraming.store(newer, std::memory_order_relaxed);
}
