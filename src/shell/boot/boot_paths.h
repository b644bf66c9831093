// Which path the engine takes as its own: the one it was started by, when
// a game lies beside it, else the program's file.
#pragma once
#include <string>

// The program's own file (what /proc/self/exe names, links resolved): the
// appended data block is read from it, whatever path the engine was
// started by.
const std::string& Boot_ProgramFile();

// The folder of the path the engine was started by, absolute, when that
// path names the program; "" otherwise. Told to the player when neither it
// nor the program's folder holds a game.
const std::string& Boot_StartFolder();

// True when the folder holds a game the engine can look at: a pack
// (`*.qpf`), a `qvbin` folder of loose compiled scripts, or a `pac` folder.
bool Boot_FolderHoldsGame(const std::string& hostDir);

// The host path the engine stands for. `argv0` is the path it was started
// by (with no '/', the match on PATH); made absolute without resolving its
// last component, it wins when it names `programFile` (a copy, a hard link
// or a symbolic link to it) and its folder holds a game. Otherwise
// `programFile`.
std::string Boot_ChooseStartPath(const char* argv0, const std::string& programFile);

// Fills the paths from the path the engine stands for and the program's
// own file (they differ when the engine was started through a link).
void Boot_InitPathsFor(const std::string& startedPath, const std::string& programFile);
