// A scene's message text file as the editor's message window reads it, and
// the file form built back from what was read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "editor/script/message_text.h"

// Undefined behaviour is a finding too, not a line in the log.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> messages;
  if (!editor::script::ParseMessageText(bytes, messages)) return 0;
  // The messages, then the one empty slot the window adds.
  if (messages.size() < 2 || !messages.back().empty()) std::abort();
  // "%p" and "%s" become two-byte characters and every other code keeps its
  // bytes, so the messages never outgrow the file.
  size_t total = 0;
  for (const auto& m : messages) total += m.size();
  if (total > size) std::abort();
  const std::string file = editor::script::BuildMessageText(messages);
  if (file.size() < 2 || file.compare(file.size() - 2, 2, "%%") != 0) std::abort();
  std::vector<std::string> again;
  (void)editor::script::ParseMessageText(file, again);
  return 0;
}
