#pragma once

namespace zqw::platform {

// Closes the locks and frees the thread-local storage indexes that GCC's
// run-time made in this load of the DLL and would otherwise keep after the
// unload (the source file says why). Only at the unload: after it, the run-time
// must not make or take them again.
void ReleaseRuntimeObjects() noexcept;

}  // namespace zqw::platform
