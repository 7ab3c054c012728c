// What a window manager sends when the title bar's close button is clicked.
#pragma once

// Sends WM_PROTOCOLS / WM_DELETE_WINDOW to the X window; false when the
// display cannot be opened.
bool SendCloseRequest(unsigned long window);
