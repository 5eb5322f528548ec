// Writes the event file a new scene starts from: the empty project's event
// tables (100 free events, the default areas and screen rectangle) through
// the editor's own writer, with its event list file (name + "$_").
#include <cstdio>

#include "editor/shell/editor_state.h"
#include "editor/shell/event_file_io.h"
#include "editor/shell/event_list_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.evt\n", argv[0]);
    return 2;
  }
  editor::InitModuleGlobals();
  editor::SetProjectDefaults();
  editor::ResetKindCounters();
  if (!editor::WriteEventFile(argv[1]) || !editor::SaveEventListFile(argv[1])) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
