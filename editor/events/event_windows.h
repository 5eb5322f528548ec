// Registers the event file window and the event list with the table of
// window openers, and points event line changes at them.
#pragma once

namespace editor::events {

void RegisterEventWindows();

// Points the event tables' line changes at the open event list and event
// file window (found by name when a line changes). The windows call it as
// they open.
void ShowLineChangesInEventWindows();

}  // namespace editor::events
