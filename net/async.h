// Worker threads, asynchronous socket operations and the event pump.
//
// Every c_Socket owns two queues of operations (connect and receive on one,
// send on the other). Each queue runs its operations in order on one worker
// thread at a time; finished operations wait in the queue until the main
// thread calls zo_asyncevent_UpdateAsyncEvents, which calls their completion
// handlers there, in order.
//
// A queue is a ring of QUEUE_SLOTS operations with three indices: the main
// thread fills slots and advances m_put, the worker executes and advances
// m_run, the main thread completes and advances m_get. No lock: each index
// has one writer, the advancing store releases, the other side acquires.
//
// Workers allocate no collected objects and touch no shared reference
// counts: only their operation's fields, the socket handle and buffer bytes.
//
// A socket stays registered with the pump, and so alive, while it is open
// and while its workers may still touch it: a closed socket leaves the pump
// once every operation it had queued has executed and completed.
#pragma once

#include <atomic>

#include "runtime/runtime.h"

class ZoSocket;
class c_DataBuffer;
class c_Socket;

// --- Completion interfaces -----------------------------------------------------------------------
class c_IAsyncEventSource : public gc_interface {
 public:
  virtual int p_UpdateAsyncEvents() = 0;
};

class c_IOnConnectComplete : public gc_interface {
 public:
  virtual int p_OnConnectComplete(bool connected, c_Socket* source) = 0;
};

class c_IOnSendComplete : public gc_interface {
 public:
  // count: the send call's result (bytes sent, or -1).
  virtual int p_OnSendComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) = 0;
};

class c_IOnReceiveComplete : public gc_interface {
 public:
  // count: the receive call's result (bytes, 0 when the peer closed, -1).
  virtual int p_OnReceiveComplete(c_DataBuffer* data, int offset, int count, c_Socket* source) = 0;
};

// --- Threads -------------------------------------------------------------------------------------
constexpr int THREAD_NEVER_STARTED = 0;
constexpr int THREAD_RUNNING = 1;
constexpr int THREAD_FINISHED = 2;

// A detached operating-system thread running Run__UNSAFE__ once per Start.
class ZoThread : public Object {
 public:
  std::atomic<int> runState{THREAD_NEVER_STARTED};
  // Set by the worker (without the write rule, which is main-thread only):
  // whoever asks for a result keeps the object alive itself.
  Object* result = nullptr;

  // Nothing while running; otherwise clears the result and starts a thread.
  // A thread that cannot be made prints "CreateThread failed!" and ends the
  // process with status -1.
  virtual int Start();
  virtual bool IsRunning();
  virtual Object* Result();
  virtual int SetResult(Object* object);
  // The thread's work; nothing in the base class.
  virtual int Run__UNSAFE__();

  // A private copy of a text (a new representation with one count), made
  // without touching the count of the original: for use on a worker.
  static String Strdup(const String& text);

  void mark() override;
};

class c_Thread : public ZoThread {
 public:
  c_Thread* m_new() { return this; }
};

// --- Operations ----------------------------------------------------------------------------------
class c_AsyncOp : public Object {
 public:
  c_AsyncOp* m_new() { return this; }
  // Main thread: calls the operation's handler.
  virtual int p_Complete(c_Socket* source) = 0;
  // Worker thread: the blocking call.
  virtual int p_Execute__UNSAFE__(c_Socket* source) = 0;
};

class c_AsyncConnectOp : public c_AsyncOp {
 public:
  ZoSocket* m_socket = nullptr;
  String m_host;
  int m_port = 0;
  c_IOnConnectComplete* m_onComplete = nullptr;
  bool m_connected = false;

  c_AsyncConnectOp* m_new(ZoSocket* socket, String host, int port, c_IOnConnectComplete* onComplete);
  int p_Complete(c_Socket* source) override;
  int p_Execute__UNSAFE__(c_Socket* source) override;
  void mark() override;
};

class c_AsyncSocketIoOp : public c_AsyncOp {
 public:
  ZoSocket* m_socket = nullptr;
  c_DataBuffer* m_buffer = nullptr;
  int m_offset = 0;
  int m_count = 0;  // the bytes asked for; after execution, the call's result

  c_AsyncSocketIoOp* m_new(ZoSocket* socket, c_DataBuffer* buffer, int offset, int count);
  void mark() override;
};

class c_AsyncSendOp : public c_AsyncSocketIoOp {
 public:
  c_IOnSendComplete* m_onComplete = nullptr;

  c_AsyncSendOp* m_new(ZoSocket* socket, c_DataBuffer* buffer, int offset, int count, c_IOnSendComplete* onComplete);
  int p_Complete(c_Socket* source) override;
  int p_Execute__UNSAFE__(c_Socket* source) override;
  void mark() override;
};

class c_AsyncReceiveOp : public c_AsyncSocketIoOp {
 public:
  c_IOnReceiveComplete* m_onComplete = nullptr;

  c_AsyncReceiveOp* m_new(ZoSocket* socket, c_DataBuffer* buffer, int offset, int count,
                          c_IOnReceiveComplete* onComplete);
  int p_Complete(c_Socket* source) override;
  int p_Execute__UNSAFE__(c_Socket* source) override;
  void mark() override;
};

// --- Queues --------------------------------------------------------------------------------------
constexpr int QUEUE_SLOTS = 256;  // a power of two: indices wrap by masking

class c_AsyncQueue : public c_Thread, public c_IAsyncEventSource {
 public:
  c_Socket* m_source = nullptr;
  Array<c_AsyncOp*> m_ops;
  std::atomic<int> m_put{0};  // next free slot (main thread)
  std::atomic<int> m_get{0};  // next operation to complete (main thread)
  std::atomic<int> m_run{0};  // next operation to execute (worker)

  c_AsyncQueue* m_new(c_Socket* source);
  // Queues an operation and starts the worker if it is not running. A ring
  // with QUEUE_SLOTS - 1 operations not yet completed raises the runtime
  // error "AsyncQueue queue overflow!".
  int p_Enqueue(c_AsyncOp* op);
  // Worker: executes operations until none is waiting.
  int Run__UNSAFE__() override;
  // Main: restarts a worker that missed new work, then completes every
  // executed operation in order.
  int p_UpdateAsyncEvents() override;
  // Main: no worker is running and every queued operation has completed.
  bool p_IsIdle();
  void mark() override;
};

// --- The event pump (module asyncevent) ----------------------------------------------------------
using c_Stack3 = c_StackOf<c_IAsyncEventSource*>;

extern c_Stack3* zo_asyncevent__sources;             // registered sources, in order
extern c_IAsyncEventSource* zo_asyncevent__current;  // the source being updated

// Registers a source; one already registered raises the runtime error
// "Async event source is already active".
int zo_asyncevent_AddAsyncEventSource(c_IAsyncEventSource* source);
// Unregisters a source, keeping the order of the others; one that is not
// registered is ignored. A source may remove itself during its own update:
// the pump then goes on with the source that took its place.
int zo_asyncevent_RemoveAsyncEventSource(c_IAsyncEventSource* source);
// Updates every registered source in order; does nothing when called from
// inside an update (a completion handler). Returns 0.
int zo_asyncevent_UpdateAsyncEvents();

// The networking library's module globals and collector roots.
void zoInit_net();
