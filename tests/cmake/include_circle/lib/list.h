// A drawing list that needs the frame above it.
#pragma once

int ListRecord();
