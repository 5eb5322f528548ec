// Writes the sample game (see sample_game.h) into a folder.
//
//   make_sample_game <folder>
#include <cstdio>
#include <string>

#include "examples/sample_game.h"

namespace {

void Usage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "usage: %s <folder>\n"
               "Writes the sample game into <folder> (made if missing).\n"
               "A folder whose name starts with '-' is given as ./-name.\n",
               program);
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "make_sample_game";
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    Usage(stdout, program);
    return 0;
  }
  // An option is never taken for a folder name.
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    Usage(stderr, program);
    return 2;
  }
  const std::string dir = argv[1];
  sample::MakeSampleGame(dir);
  std::printf("Sample game written to %s\n", dir.c_str());
  return 0;
}
