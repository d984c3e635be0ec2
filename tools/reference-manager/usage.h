// reference-manager.exe --help: its usage, printed where the starter can read it. The manager is a
// GUI program, so it has no console of its own: the usage goes to the standard output it was
// given (a pipe or a file), else to the console of the process that started it; with neither it
// goes nowhere. Never a message box, which would wait for a click in a test without a display.
#pragma once

// Whether the command line (the program's name skipped) holds --help.
bool AsksForUsage(const char* commandLine);

// Prints the usage as above; nothing is logged and no manager runs.
void PrintUsage();
