#pragma once
// The top of the program, above the shell and the object model: it hands the
// shell the object model's class objects and the services the shell reaches
// through interfaces of its own (macros, add-in experiment groups, the steps
// that put the add-ins into a new main frame). Done once, before main() runs,
// by every program that links this library (the program and its tests).

// Installs everything; further calls do nothing.
void RegisterObjectModel();
