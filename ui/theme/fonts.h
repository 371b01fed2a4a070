#pragma once

// The interface typeface: Roboto in weights 100, 300, 400, 500, 700 and 900, carried inside the
// program, at 16 px as the application's default font, with the system sans-serif as fallback.
namespace fonts {

// Registers the carried faces and sets the default font; later calls do nothing. Needs a
// QGuiApplication. Returns whether every face could be registered; when some cannot, text falls
// back to the system sans-serif and nothing else changes.
bool load();

} // namespace fonts
