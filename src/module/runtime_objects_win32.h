#pragma once

namespace zqw::platform {

// Closes the locks and frees the TLS indexes that GCC's run-time made in this
// load and would keep after it (the source file says why). Only at the
// unload: after it, the run-time must not make or take them again.
void ReleaseRuntimeObjects() noexcept;

}  // namespace zqw::platform
