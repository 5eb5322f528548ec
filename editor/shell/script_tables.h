// The script function table "func.csv" and variable table "val.csv" of the
// editor's folder. Row k describes command (or variable slot) k; row 0 is
// an empty row that no line fills.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace editor {

// Comma-separated fields as the tables store them: a field ends at a comma
// or a line end, one pair of enclosing quotes is removed (commas inside
// stay), blanks around an unquoted field are dropped.
std::vector<std::string> SplitCsvFields(std::string_view text);

// Fill gFuncTable / gValTable from the editor's folder (gAppFolder). On
// failure the critical box is shown and false returned.
bool LoadFunctionTable();
bool LoadVariableTable();
// Both, the variable table only after the function table; false means the
// editor has to end.
bool LoadScriptTables();

}  // namespace editor
