// Former name of files/script_read.h, kept only until its last includers
// move to that face; it declares nothing of its own.
#pragma once
#include "files/script_read.h"
