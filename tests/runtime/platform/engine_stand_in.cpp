// The platform tests run without the engine above: its shut-down, which the
// screen's end asks for first, has nothing to release. A relaunch is asked
// for only through WindowServices, which the tests that ask for one record.
#include "runtime/platform/engine_hooks.h"

namespace {

struct NoEngineAbove {
  NoEngineAbove() { EngineHooks.shutdownEngine = [] {}; }
};
const NoEngineAbove noEngineAbove;

}  // namespace
