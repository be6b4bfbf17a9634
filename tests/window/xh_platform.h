// What the harness does differently for the platform whose editor it starts: one file per
// platform defines these (linux_editor.cpp, or tests/wine/wine_prefix.cpp for Wine).
#ifndef XH_PLATFORM_H
#define XH_PLATFORM_H

#include "xharness.h"

#include <sys/types.h>

// Called once the private server answers, and before it is stopped.
void xh_platform_started();
void xh_platform_stopping();
// The program's message box, if one is mapped now; 0 if none.
Window xh_find_message_box();

// The first mapped window at or under w that matches, or 0 (xserver.cpp).
Window xh_find_mapped(Window w, const std::function<bool(Window)> &match);
// Forks a child with no signals blocked, whatever libraries of this process did.
pid_t xh_fork();

#endif
