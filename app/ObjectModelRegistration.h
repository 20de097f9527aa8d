#pragma once
// The top of the program, above the shell and the object model: it hands the
// shell the object model's class objects and the services the shell reaches
// through interfaces of its own (macros, add-in experiment groups, the steps
// that put the add-ins into a new main frame) and installs the add-in host.
// Called once by main() and by every other program that links this library
// (the test entry points of tests/support and the benchmarks), before the
// application object is made.

// Installs everything; further calls do nothing.
void RegisterObjectModel();
