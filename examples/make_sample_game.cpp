// Writes the sample game (see sample_game.h) into a folder.
//
//   make_sample_game <folder>
#include <cstdio>
#include <string>

#include "examples/sample_game.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argc > 0 ? argv[0] : "make_sample_game");
    return 2;
  }
  const std::string dir = argv[1];
  sample::MakeSampleGame(dir);
  std::printf("Sample game written to %s\n", dir.c_str());
  return 0;
}
