// The command catalogue: one row per command number, the source of the editor's "func.csv"
// and of the names the error reports print.
#pragma once

#include <cstdint>

namespace script {

// Argument type letters as the editor reads them: 'i' integer, 'f' real stored x100,
// 's' script line 0-49, 'e' event ID, 'v' variable slot, 'n' none.
struct CommandDef {
  const char* name;
  const char* title;      // UTF-8
  char types[4];
  const char* args[4];    // UTF-8 argument descriptions
  const char* category1;  // UTF-8
  const char* category2;  // UTF-8
};

// Row `command` (0..300); row 0 is the empty command. Out-of-range numbers give row 0.
const CommandDef& CommandDefinition(int32_t command);

}  // namespace script
