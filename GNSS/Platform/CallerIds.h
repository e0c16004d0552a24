#pragma once
// Internal to the platform layer: the calling process's and thread's system ids, read once and kept,
// so that the kernel objects' hot paths make no system call for them. A forked child starts afresh.
#include <sys/types.h>

namespace plat::kernel {

pid_t CallerProcessId();
pid_t CallerThreadId();

} // namespace plat::kernel
