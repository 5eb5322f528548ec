/*
 * Converts warning text to Shift-JIS before the box shows it; text already in Shift-JIS must go
 * straight to WarnBoxSjis.
 */
#include "runtime/core/warning_box.h"

#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "runtime/state/runtime_globals.h"

std::string Sjis(std::string_view utf8) { return host::Utf8ToSjis(utf8); }

void WarnBoxSjis(std::string_view textSjis) {
  host::MessageBox(textSjis, kEngineBanner, host::MB_ICONWARNING);
}

void WarnBox(std::string_view utf8) { WarnBoxSjis(Sjis(utf8)); }
