#pragma once
// What a message box tells the window manager on X beyond what SDL says for
// its windows, and how it comes back to the front. Elsewhere both do nothing.
struct SDL_Window;

namespace host::detail {

// Before the box is first shown: a dialog of fixed size whose only window
// functions are move and close (no minimise, maximise, full screen or
// resize where the manager honours the hints), modal for its owner when it
// has one.
void MarkAsDialog(SDL_Window* box, bool modal);

// Shows the box again if it was minimised or unmapped, raises it and asks
// for the keyboard focus (from the window manager when there is one).
void BringBoxBack(SDL_Window* box);

}  // namespace host::detail
