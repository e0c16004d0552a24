#pragma once
// Named kernel objects live in POSIX shared memory, one block per object, inside the namespace of the
// current data root, so that two data roots (two service instances, parallel tests) never share one.
// Blocks are readable and writable by the owning user only. A process that forks must have the child
// exec another program (or end with _exit) before it closes a named handle it inherited: parent and
// child share the open file that marks the parent's hold.
#include <string>
#include <string_view>

namespace plat {

// The POSIX shared-memory name of the platform object `name` ("VQM:MSGQUEUE",
// "GNSS/TransitionSynchronizationVariable/mut") in the current data root's namespace:
// "/olix.<root id>.<name>", every byte outside [A-Za-z0-9-] written as '_' and two hex digits, and a
// name too long for the system shortened with a hash of its whole. Empty without a data root.
std::string PosixObjectName(std::string_view name);

} // namespace plat
