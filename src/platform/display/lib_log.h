// What the libraries under the display write on the terminal by themselves.
#pragma once

// Once, at the very start of the process: SDL's own log (its drivers'
// notices, such as the disk audio driver's warning on every start) is
// dropped; lines logged in the application's categories still go to stderr.
// ALSA's messages (a host without a sound device) come from the library
// SDL loads, whose error handler SDL does not let a program set: they stay.
void Plat_QuietLibraryLogs();
