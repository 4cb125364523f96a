#pragma once

namespace kv {

// A write past the user's file-size limit (ulimit -f) ends the process with SIGXFSZ by
// default, in the middle of the write and without a word. With this, such a write fails with
// EFBIG instead and is reported like any other failed write. The signal is caught by a handler
// that does nothing rather than ignored, so that the programs this one starts get the default
// back on exec.
void FailWritesPastFileSizeLimit();

}  // namespace kv
