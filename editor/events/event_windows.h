// Hooks the event file window and the event list into the tool bar's
// window openers.
#pragma once

namespace editor::events {

void RegisterEventWindows();

// Points the event tables' line changes at the open event list and event
// file window (found by name when a line changes). The windows call it as
// they open.
void ShowLineChangesInEventWindows();

}  // namespace editor::events
