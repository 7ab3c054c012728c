// The networking library in one include: sockets and data buffers, worker
// queues and the event pump (zo_asyncevent_UpdateAsyncEvents, zoInit_net),
// URL parsing and the HTTP/1.0 client.
#pragma once

#include "net/async.h"
#include "net/data_buffer.h"
#include "net/http.h"
#include "net/script_socket.h"
#include "net/socket.h"
