#pragma once
// Starting other programs: always with an argument vector, never a shell.
#include <string>
#include <vector>

namespace host {

// Starts `program` (a path; a name without '/' is looked up on PATH) with
// argv = {program, args...} in `workFolder` (empty: the current folder).
// Does not wait for it; the child is reaped in the background. Returns the
// process ID, or -1 when it could not be started.
int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& workFolder = {});

}  // namespace host
