// The layer pictures of the save data commands.
#pragma once

// Installs the layer pictures of the save data commands (layer_save_hooks.cpp).
void Gfx_InstallSaveHooks();
