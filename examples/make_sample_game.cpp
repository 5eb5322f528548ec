// Writes the sample game (see sample_game.h) into a folder.
//
//   make_sample_game <folder>
#include <iostream>
#include <string>

#include "examples/sample_game.h"

namespace {

void Usage(std::ostream& to, const char* program) {
  to << "usage: " << program << " <folder>\n"
     << "Writes the sample game into <folder> (made if missing).\n"
     << "A folder whose name starts with '-' is given as ./-name.\n";
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "make_sample_game";
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    Usage(std::cout, program);
    return 0;
  }
  // An option is never taken for a folder name.
  if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
    Usage(std::cerr, program);
    return 2;
  }
  const std::string dir = argv[1];
  sample::MakeSampleGame(dir);
  std::cout << "Sample game written to " << dir << "\n";
  return 0;
}
