#pragma once

// The interface typeface: Roboto in weights 100, 300, 400, 500, 700 and 900, carried inside the
// program, at 16 px as the application's default font, with the system sans-serif as fallback.
namespace fonts {

// Registers every carried face now and sets the default font; later calls register nothing
// again. Needs a QGuiApplication. Returns whether every face could be registered; when some
// cannot, text falls back to the system sans-serif and nothing else changes.
bool load();

// For the start of the program: sets the default font and registers the face the first frame
// draws with (the title bar's word) now, and the other faces once that frame is on screen
// (first_frame.h), when text laid out meanwhile is laid out again with them.
void loadForStart();

} // namespace fonts
