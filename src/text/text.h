// Text and messages (above graphics, below sound): what the start-up sets up
// of them. The message record, typing, font slots and glyphs live behind it
// in text/text_internal.h; the commands reach the VM through the command
// schema, the typing through the task runner's hook.
#pragma once

// Allocates the message record (or sets an existing one back to its
// defaults) and empties it. 0, or 1 when the allocation failed (the
// start-up must stop then).
int Msg_CreateRecord();
// Installs the getter of the collected message text (122) and its op bytes
// (123) into the VM's system-variable hooks (msg_sysvar.cpp).
void Msg_InstallSysVars();
// Lists the faces, gives each slot its default face, makes slot 0 current
// and builds the tables. Returns 0.
int Font_EnumFaces();
// Gives command 2 of the layer graphics its font-slot and glyph hooks
// (font_cg_hook.cpp).
void Font_InstallCgHooks();
// Adds commands 27, 28, 79, 96, 97, 106 and 110 to the command schema
// (msg_schema.cpp); argument ids in text/text_args.h.
void CmdSchema_RegisterText();
