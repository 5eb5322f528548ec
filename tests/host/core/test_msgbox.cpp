#include <gtest/gtest.h>

#include "host/core/msgbox.h"

namespace {

// Per button set: the buttons, what the box answers unasked, on Esc and when
// the program is asked to end while it is open.
TEST(MessageBoxAnswers, EachButtonSet) {
  struct Case {
    uint32_t type;
    std::vector<int> buttons;
    int byDefault, onEscape, onQuit;
  };
  using namespace host;
  const Case cases[] = {
      {MB_OK, {IDOK}, IDOK, IDOK, IDOK},
      {MB_OK | MB_ICONWARNING, {IDOK}, IDOK, IDOK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL, IDCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE, 0, IDABORT},
      {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDYES, IDCANCEL, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES, 0, IDNO},
      {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO, 0, IDNO},
      {MB_RETRYCANCEL | MB_DEFBUTTON3, {IDRETRY, IDCANCEL}, IDRETRY, IDCANCEL, IDCANCEL},  // no third button
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(MessageBoxButtons(c.type), c.buttons);
    EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.byDefault);
    EXPECT_EQ(MessageBoxEscapeAnswer(c.type), c.onEscape);
    EXPECT_EQ(MessageBoxQuitAnswer(c.type), c.onQuit);
  }
}

}  // namespace
