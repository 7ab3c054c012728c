// The program's own start steps, which its main runs between the runtime's
// start and the host's loop: zoInit() calls every library's
// zoInit_<folder>() in layer order; zoMain() creates the application object.
#pragma once

// Gives every module global its start value. Returns 0.
int zoInit();
// Creates the application object, which registers itself with the host. Returns 0.
int zoMain();

// The game's own module globals: the score server's base address.
void zoInit_game();
