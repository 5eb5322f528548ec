/*
 * Turns the command and variable catalogues into CSV text, one line per entry from slot 1 on, as
 * slot 0 is left out of both tables. Each value goes through Field, whose last flag ends the line
 * with CR LF instead of a comma. The text is gathered as UTF-8 and converted to Shift-JIS once,
 * when complete.
 */
#include "runtime/script/script_tables_csv.h"

#include <string_view>

#include "host/core/sjis.h"
#include "runtime/script/command_defs.h"
#include "runtime/script/script_types.h"
#include "runtime/script/variables.h"

namespace script {

namespace {

// Every field is quoted: descriptions may hold commas. No text holds a double quote.
void Field(std::string& line, std::string_view utf8, bool last = false) {
  line += '"';
  line += utf8;
  line += '"';
  line += last ? "\r\n" : ",";
}

}  // namespace

std::string FunctionTableCsv() {
  std::string out;
  for (int k = 1; k < kCommandCount; ++k) {
    const CommandDef& c = CommandDefinition(k);
    std::string line;
    Field(line, c.name);
    Field(line, c.title);
    for (char t : c.types) Field(line, std::string_view(&t, 1));
    for (const char* a : c.args) Field(line, a);
    Field(line, c.category1);
    Field(line, c.category2, true);
    out += line;
  }
  return host::Utf8ToSjis(out);
}

std::string VariableTableCsv() {
  std::string out;
  for (int s = 1; s < kVariableCount; ++s) {
    const VariableDef& v = VariableDefinition(s);
    std::string line;
    Field(line, v.name);
    Field(line, std::to_string(s));
    // An unnamed slot still gets its line: slot 79 gives "---","79","-","".
    Field(line, v.type == ' ' ? std::string_view("-") : std::string_view(&v.type, 1));
    Field(line, v.description, true);
    out += line;
  }
  return host::Utf8ToSjis(out);
}

}  // namespace script
