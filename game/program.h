// The program's start values: zoInit() (declared with zoMain() in
// runtime/errors.h) calls every library's zoInit_<folder>() in dependency
// order; zoMain() creates the application object.
#pragma once

// The game's own module globals: the score server's base address.
void zoInit_game();
