// Test bodies that must not run in the test's own process: one that shrinks the
// process's limits (a disk that fills), or plays another program holding a file.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace hgp::testing {

// Runs `body` in a forked child and answers its exit status, 0 to 255 but 254, which
// stands for a body that threw.
// Throws std::runtime_error when the body throws or the child does not exit normally.
int RunInChild(const std::function<int()>& body);

// Runs `body(0)` to `body(count - 1)` in `count` forked children let go at the same
// moment, as nodes of one board meeting on its files; answers their exit statuses in
// order (as RunInChild does, 254 for a body that threw).
std::vector<int> RunInChildrenAtOnce(int count, const std::function<int(int index)>& body);

// From now on, in this process, a write that would take a file past `bytes` writes what
// fits and then fails with EFBIG, as a write to a disk that fills meanwhile does.
void FillDiskAt(uint64_t bytes);

}  // namespace hgp::testing
