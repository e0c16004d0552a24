#pragma once
// Makes the kernel refuse every new thread of the calling process from now on, as it does when a
// process has run out of threads: thread creation fails with EAGAIN. Irreversible, so only for a
// child process (a death test). Processes can still be forked.
namespace olixtest {

// False when the kernel would not take the filter.
bool RefuseNewThreads();

} // namespace olixtest
