// Hooks the event file window and the event list into the tool bar's
// window openers.
#pragma once

namespace editor::events {

void RegisterEventWindows();

}  // namespace editor::events
