#pragma once
// The window's entry, in a library of its own: the executable loads the
// graphical stack (Qt Gui and Widgets, the fonts, the window system) only
// to show the window, never for a command.

// Runs the settings window with Qt's own arguments (argc, argv), the
// connection definitions file at connDefsPath (UTF-8), in the language
// given (a velmic::Language; -1: the locale's). Returns the exit status.
extern "C" int velmicWindowMain(int argc, char **argv, const char *connDefsPath, int language);
using WindowMain = int (*)(int argc, char **argv, const char *connDefsPath, int language);
