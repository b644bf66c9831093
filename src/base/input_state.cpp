// Definitions of the input state that base/input_state.h declares.
#include "base/input_state.h"

InputState g_Input;
