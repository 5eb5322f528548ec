// Writes "func.csv" and "val.csv" into the folder given on the command line (data/).
#include <cstdio>
#include <fstream>
#include <string>

#include "runtime/script/script_tables_csv.h"

static bool Write(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  if (!Write(dir + "/func.csv", script::FunctionTableCsv()) || !Write(dir + "/val.csv", script::VariableTableCsv())) {
    std::fprintf(stderr, "cannot write the script tables into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
