// VelkDebug: the game runtime.
#include <string>
#include <vector>

#include "runtime/core/startup.h"

int main(int argc, char** argv) {
  // With argc 0 the range is empty; argv + 1 would pass its end.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return RuntimeMain(argc > 0 ? argv[0] : "", args);
}
