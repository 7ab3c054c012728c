// The game host in one include: the host object and its loop, input
// translation, files and state, the application layer, the input device and
// the device start-up.
#pragma once

#include "host/app.h"
#include "host/data.h"
#include "host/devices.h"
#include "host/glfw_game.h"
#include "host/glfw_input.h"
#include "host/input.h"
#include "host/velk_game.h"

// Gives the host's module globals (application layer and input device) their
// start values, zo_app__game being the host object (ZoGame::_game, which must
// exist by then), and registers the host's roots with the collector.
void zoInit_host();
