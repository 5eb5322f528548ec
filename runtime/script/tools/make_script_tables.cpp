// Writes "func.csv" and "val.csv" into the folder given on the command line (data/).
#include <cstdio>
#include <string>

#include "host/core/files.h"
#include "runtime/script/script_tables_csv.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  if (!host::WriteFileAtomic(dir + "/func.csv", script::FunctionTableCsv()) ||
      !host::WriteFileAtomic(dir + "/val.csv", script::VariableTableCsv())) {
    std::fprintf(stderr, "cannot write the script tables into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
