// Registers the event file window, the event list and the event file
// window's modal kind editors with the tables of window openers. The windows
// themselves know nothing of this file: it sits above them.
#pragma once

namespace editor::events {

void RegisterEventWindows();

}  // namespace editor::events
