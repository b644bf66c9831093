// platform/os: the operating-system seam (files, processes, locks, clocks, threads, signals,
// shared memory, libraries, system facts, Shift-JIS text); uses only the C++ library and the OS.
#pragma once

#include "platform/os/clock.h"
#include "platform/os/dynlib.h"
#include "platform/os/editor.h"
#include "platform/os/exe_image.h"
#include "platform/os/file_ops.h"
#include "platform/os/file_write.h"
#include "platform/os/fs.h"
#include "platform/os/instance.h"
#include "platform/os/process.h"
#include "platform/os/registry_file.h"
#include "platform/os/shm.h"
#include "platform/os/signals.h"
#include "platform/os/sysinfo.h"
#include "platform/os/text.h"
#include "platform/os/threads.h"
#include "platform/os/wake.h"
