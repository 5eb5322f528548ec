// The editor's script tables, "func.csv" (one line per command 1..300, 12 fields) and
// "val.csv" (one line per variable slot 1..679, 4 fields), built from the catalogues the
// runtime itself uses, so names cannot drift apart. Shift-JIS, CR LF line ends.
#pragma once

#include <string>

namespace script {

std::string FunctionTableCsv();
std::string VariableTableCsv();

}  // namespace script
