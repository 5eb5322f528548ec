// A scene's message text file as the editor reads and writes it, and the
// message text window's logic without widgets. Messages stay Shift-JIS
// bytes; in memory "%p" and "%s" show as the single characters "㌻" and
// "〓".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/shell/editor_state.h"

namespace editor::script {

inline constexpr int32_t kMaxMessageId = 32766;
// Separators a readable file holds at most.
inline constexpr int32_t kMaxMessageSeparators = 32767;
// Largest message text file read (bytes).
inline constexpr size_t kMaxMessageFileBytes = 64u << 20;

// Parses the file's bytes into the window's list: the messages, then one
// empty slot; a file without any separator gives two empty entries. False
// when the file holds more separators than message IDs allow.
bool ParseMessageText(std::string_view bytes, std::vector<std::string>& messages);

// IDs of the messages holding bytes that are no Shift-JIS text (a stray
// lead byte, a byte no character starts with, a pair with no character).
std::vector<int32_t> MessagesWithBadBytes(const std::vector<std::string>& messages);

// The characters of a text (UTF-8) that have no Shift-JIS form, each once,
// in the order they first appear; empty when the whole text converts.
std::string CharactersWithoutSjis(std::string_view utf8);

// The file form of a message list (without the final CR LF): joined by
// "%%", trailing "%" removed, one "%%", display characters back to codes.
std::string BuildMessageText(const std::vector<std::string>& messages);

// The 35 insertable codes: the list entry and the text it inserts.
struct MessageCode {
  std::string entry;   // caption, one blank, inserted text (Shift-JIS)
  std::string insert;  // the text after the first blank
};
const std::vector<MessageCode>& MessageCodeList();

class MessageTextEditor {
 public:
  explicit MessageTextEditor(EditorState& state);

  enum class LoadResult { Loaded, NewFile, Failed, NoRow };
  // Finds the scene's row 700, reads the file into gMessageTexts and shows
  // message 0. NewFile shows its information box; Failed its warning (the
  // window then closes). Messages holding bytes that are no Shift-JIS text
  // are named in a warning; they are kept byte for byte until edited.
  LoadResult Load();
  // Writes the file; false (with the warning) when it cannot be written.
  bool Save();

  // The text box's change as typed (UTF-8): the characters without a
  // Shift-JIS form are kept for the current message (they are stored as
  // "?"), to be named before the next save.
  void NoteTyped(std::string_view utf8);
  // The question asked before a save when typed characters would be saved as
  // "?" (UTF-8: it names them); empty when there are none.
  std::string LostCharactersQuestion() const;

  // The scroll bar's change: shows message v, opening a further empty slot
  // when v is the last one.
  void Navigate(int32_t v);
  // The text box's change: stores the text as the current message.
  void SetText(std::string_view text);
  // Inserts the chosen code's text at [selStart, selStart + selLength) of
  // the text box; returns the new caret position.
  size_t InsertCode(size_t selStart, size_t selLength);
  // The ID box's change: a number in 0..maximum moves there.
  void IdBoxChanged(std::string_view text);
  // Alt+Left / Alt+Right.
  void Step(int delta);

  std::string strTextFileName;  // host path
  std::string caption;          // Shift-JIS
  std::string text;             // RichTextBox1
  int32_t current = 0;          // Label2 / HScroll1 value
  int32_t maximum = 1;          // HScroll1 maximum
  int selectedCode = 1;         // Combo1

 private:
  EditorState& s_;
  std::string storedName_;  // the row's value
  std::map<int32_t, std::string> lost_;  // message ID -> characters stored as "?" (UTF-8)
};

}  // namespace editor::script
