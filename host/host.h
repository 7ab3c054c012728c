// The platform host in one include: the host object and its loop, input
// translation, files and state, the input device, and the platform as the
// device libraries see it.
#pragma once

#include "host/data.h"
#include "host/glfw_game.h"
#include "host/glfw_input.h"
#include "host/input.h"
#include "host/platform.h"
#include "host/velk_game.h"

// Gives the host's module global (the input device) its start value and
// registers its root with the collector.
void zoInit_host();
