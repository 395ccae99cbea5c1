// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

namespace morlinde::imageio {

// The temporary files of saves under way, known to the signal handler that
// RemoveTemporariesOnSignals installs, so that a save interrupted by Ctrl+C,
// a kill or a closed terminal leaves nothing beside the pictures.
//
// Creates path exclusively (O_CREAT | O_EXCL added to flags) and enters it
// in the list as one step as far as those signals can tell: the file never
// exists unlisted.  Returns the descriptor and sets ticket, or -1 with errno
// set.  When the list is full (more saves at once than anyone makes) the
// file is still made, unlisted, and ticket is -1.
int CreateTemporary(const char* path, int flags, mode_t mode, int& ticket);

// Takes the file out of the list once it is renamed or removed.  A ticket of
// -1 is ignored.
void ForgetTemporary(int ticket);

// The policy of a program that saves, set once at its start.  SIGINT,
// SIGTERM and SIGHUP remove the listed files and then end the process as
// they would have (the same exit status); a signal the process was started
// ignoring (nohup, a background job) stays ignored.  SIGXFSZ is ignored, so
// a file size limit fails the write with "File too large", which the save
// reports, instead of ending the program half way through the file.
void RemoveTemporariesOnSignals();

}  // namespace morlinde::imageio
