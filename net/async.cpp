/*
 * Runs socket operations on detached worker threads and hands their results back to the main
 * thread. ZoThread::Start launches RunThread, which runs Run__UNSAFE__ once and then marks the
 * thread finished. c_AsyncQueue overrides Run__UNSAFE__ to execute queued operations in ring
 * order, and its p_UpdateAsyncEvents, driven by the pump zo_asyncevent_UpdateAsyncEvents, runs
 * their completion handlers on the main thread. Each operation splits into a blocking
 * p_Execute__UNSAFE__, which stores its result in the operation's own fields, and a p_Complete,
 * which passes that result on. zoInit_net must run before any source is added, since the pump's
 * stack is created there.
 */
#include "net/async.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "net/data_buffer.h"
#include "net/script_socket.h"
#include "net/socket.h"

namespace {

constexpr int EXIT_THREAD_FAILED = -1;
// The mask is QUEUE_SLOTS - 1, which is 255 for 256 slots. The assertion stops the build for any
// size that is not a power of two, because masking would then skip slots.
constexpr int SLOT_MASK = QUEUE_SLOTS - 1;
static_assert((QUEUE_SLOTS & SLOT_MASK) == 0, "ring indices wrap by masking");

// For example, NextSlot(255) is 256 & 255, so the index wraps to 0.
int NextSlot(int index) { return (index + 1) & SLOT_MASK; }

// The entry of every worker thread.
void RunThread(ZoThread* thread) {
  thread->Run__UNSAFE__();
  // The release store comes after the work, so a main thread that acquires THREAD_FINISHED also
  // sees every write the run made.
  thread->runState.store(THREAD_FINISHED, std::memory_order_release);
}

}  // namespace

// --- Threads -------------------------------------------------------------------------------------
int ZoThread::Start() {
  // A worker that is already running will itself reach any operation queued before this call,
  // unless it has already left its loop; p_UpdateAsyncEvents restarts the worker in that case.
  if (runState.load(std::memory_order_acquire) == THREAD_RUNNING) return 0;
  result = nullptr;
  // The state is set before the thread exists, so IsRunning is true from here on and a second
  // Start cannot launch a second worker for the same object.
  runState.store(THREAD_RUNNING, std::memory_order_release);
  try {
    std::thread(RunThread, this).detach();
  } catch (const std::system_error&) {
    std::fputs("CreateThread failed!\n", stdout);
    std::fflush(stdout);
    std::exit(EXIT_THREAD_FAILED);
  }
  return 0;
}

bool ZoThread::IsRunning() { return runState.load(std::memory_order_acquire) == THREAD_RUNNING; }

Object* ZoThread::Result() { return result; }

int ZoThread::SetResult(Object* object) {
  result = object;
  return 0;
}

int ZoThread::Run__UNSAFE__() { return 0; }

String ZoThread::Strdup(const String& text) {
  // An empty text returns an empty String without allocating.
  if (text.Length() == 0) return String();
  String::Rep* copy = String::Rep::alloc(text.Length());
  std::memcpy(copy->data(), text.Data(), sizeof(String::Char) * size_t(text.Length()));
  return String(copy);
}

void ZoThread::mark() {
  Object::mark();
  // A running worker may still be writing the result.
  if (!IsRunning()) gc_mark_q(result);
}

// --- Operations ----------------------------------------------------------------------------------
c_AsyncConnectOp* c_AsyncConnectOp::m_new(ZoSocket* socket, String host, int port, c_IOnConnectComplete* onComplete) {
  c_AsyncOp::m_new();
  gc_assign(m_socket, socket);
  m_host = host;
  m_port = port;
  gc_assign(m_onComplete, onComplete);
  return this;
}

int c_AsyncConnectOp::p_Execute__UNSAFE__(c_Socket* source) {
  // The worker takes its own copy of the host, so it never changes the reference count of m_host,
  // which the main thread owns.
  String host = ZoThread::Strdup(m_host);
  // Any nonzero result from Connect counts as connected.
  m_connected = m_socket->Connect(host, m_port) != 0;
  return 0;
}

int c_AsyncConnectOp::p_Complete(c_Socket* source) {
  // On success, the socket's own connect handling runs before the caller's handler.
  if (m_connected) source->p_OnConnectComplete2();
  if (m_onComplete) m_onComplete->p_OnConnectComplete(m_connected, source);
  return 0;
}

void c_AsyncConnectOp::mark() {
  c_AsyncOp::mark();
  gc_mark_q(m_socket);
  gc_mark_q(m_onComplete);
}

c_AsyncSocketIoOp* c_AsyncSocketIoOp::m_new(ZoSocket* socket, c_DataBuffer* buffer, int offset, int count) {
  c_AsyncOp::m_new();
  gc_assign(m_socket, socket);
  gc_assign(m_buffer, buffer);
  m_offset = offset;
  m_count = count;
  return this;
}

void c_AsyncSocketIoOp::mark() {
  c_AsyncOp::mark();
  gc_mark_q(m_socket);
  gc_mark_q(m_buffer);
}

c_AsyncSendOp* c_AsyncSendOp::m_new(ZoSocket* socket, c_DataBuffer* buffer, int offset, int count,
                                    c_IOnSendComplete* onComplete) {
  c_AsyncSocketIoOp::m_new(socket, buffer, offset, count);
  gc_assign(m_onComplete, onComplete);
  return this;
}

int c_AsyncSendOp::p_Execute__UNSAFE__(c_Socket* source) {
  // The requested count is overwritten by the send's result, which the completion handler then
  // reports.
  m_count = m_socket->Send(m_buffer, m_offset, m_count);
  return 0;
}

int c_AsyncSendOp::p_Complete(c_Socket* source) {
  if (m_onComplete) m_onComplete->p_OnSendComplete(m_buffer, m_offset, m_count, source);
  return 0;
}

void c_AsyncSendOp::mark() {
  c_AsyncSocketIoOp::mark();
  gc_mark_q(m_onComplete);
}

c_AsyncReceiveOp* c_AsyncReceiveOp::m_new(ZoSocket* socket, c_DataBuffer* buffer, int offset, int count,
                                          c_IOnReceiveComplete* onComplete) {
  c_AsyncSocketIoOp::m_new(socket, buffer, offset, count);
  gc_assign(m_onComplete, onComplete);
  return this;
}

int c_AsyncReceiveOp::p_Execute__UNSAFE__(c_Socket* source) {
  m_count = m_socket->Receive(m_buffer, m_offset, m_count);
  return 0;
}

int c_AsyncReceiveOp::p_Complete(c_Socket* source) {
  if (m_onComplete) m_onComplete->p_OnReceiveComplete(m_buffer, m_offset, m_count, source);
  return 0;
}

void c_AsyncReceiveOp::mark() {
  c_AsyncSocketIoOp::mark();
  gc_mark_q(m_onComplete);
}

// --- Queues --------------------------------------------------------------------------------------
c_AsyncQueue* c_AsyncQueue::m_new(c_Socket* source) {
  c_Thread::m_new();
  gc_assign(m_source, source);
  gc_assign(m_ops, Array<c_AsyncOp*>(QUEUE_SLOTS));
  return this;
}

int c_AsyncQueue::p_Enqueue(c_AsyncOp* op) {
  const int put = m_put.load(std::memory_order_relaxed);
  // The ring holds at most QUEUE_SLOTS - 1 unfinished operations. For example, with put at 254 and
  // get at 255, the next slot is 255, which equals get, so the call raises instead of queuing.
  const int next = NextSlot(put);
  // Checked before the slot is filled, so a full ring is never overwritten.
  if (next == m_get.load(std::memory_order_relaxed)) zoError("AsyncQueue queue overflow!");
  // The slot is written before the release store of m_put, so a worker that acquires the new m_put
  // sees the operation in it.
  gc_assign(m_ops[put], op);
  m_put.store(next, std::memory_order_release);
  Start();
  return 0;
}

int c_AsyncQueue::Run__UNSAFE__() {
  int run = m_run.load(std::memory_order_relaxed);
  while (run != m_put.load(std::memory_order_acquire)) {
    // Operations execute strictly in queue order on this one worker, so a later operation never
    // starts before an earlier one returns.
    m_ops[run]->p_Execute__UNSAFE__(m_source);
    run = NextSlot(run);
    // The release store after each operation publishes its result fields (m_count, m_connected) to
    // the main thread, which acquires m_run before completing that operation.
    m_run.store(run, std::memory_order_release);
  }
  return 0;
}

int c_AsyncQueue::p_UpdateAsyncEvents() {
  // A worker that found no work just before an operation was queued has
  // finished without it: start another.
  if (m_run.load(std::memory_order_acquire) != m_put.load(std::memory_order_relaxed) && !IsRunning()) {
    Start();
  }
  int get = m_get.load(std::memory_order_relaxed);
  while (get != m_run.load(std::memory_order_acquire)) {
    c_AsyncOp* op = m_ops[get];
    get = NextSlot(get);
    // m_get is stored before the handler runs, so a handler that queues new work finds the
    // completed slot already free; the index is read again afterwards.
    m_get.store(get, std::memory_order_relaxed);
    op->p_Complete(m_source);
    get = m_get.load(std::memory_order_relaxed);
  }
  return 0;
}

bool c_AsyncQueue::p_IsIdle() {
  const int put = m_put.load(std::memory_order_relaxed);
  // This is true only when the worker has stopped and all three indices meet at the same slot.
  return !IsRunning() && m_run.load(std::memory_order_acquire) == put && m_get.load(std::memory_order_relaxed) == put;
}

void c_AsyncQueue::mark() {
  c_Thread::mark();
  gc_mark_q(m_source);
  gc_mark_q(m_ops);
}

// --- The event pump ------------------------------------------------------------------------------
c_Stack3* zo_asyncevent__sources = nullptr;
c_IAsyncEventSource* zo_asyncevent__current = nullptr;

int zo_asyncevent_AddAsyncEventSource(c_IAsyncEventSource* source) {
  if (zo_asyncevent__sources->p_Contains2(source)) {
    zoError("Async event source is already active");
  }
  zo_asyncevent__sources->p_Push(source);
  return 0;
}

int zo_asyncevent_RemoveAsyncEventSource(c_IAsyncEventSource* source) {
  c_Stack3* sources = zo_asyncevent__sources;
  const int count = sources->p_Length2();
  int at = 0;
  while (at < count && sources->p_Get(at) != source) ++at;
  if (at == count) return 0;
  // Later entries shift down one place through gc_assign, so the order of the remaining sources is
  // kept.
  for (int i = at + 1; i < count; ++i) gc_assign(sources->m_data[i - 1], sources->m_data[i]);
  sources->p_Length(count - 1);
  // Clearing the marker tells the pump loop not to advance. For example, with sources [A, B, C],
  // if A removes itself during its update, B moves to index 0 and is updated next.
  if (zo_asyncevent__current == source) zo_asyncevent__current = nullptr;
  return 0;
}

int zo_asyncevent_UpdateAsyncEvents() {
  if (zo_asyncevent__current) return 0;
  int i = 0;
  // The length is read again on every pass because handlers may add or remove sources during the
  // loop.
  while (i < zo_asyncevent__sources->p_Length2()) {
    gc_assign(zo_asyncevent__current, zo_asyncevent__sources->p_Get(i));
    zo_asyncevent__current->p_UpdateAsyncEvents();
    // A source that unregisters itself clears the marker: its successor has
    // then moved into its place.
    if (zo_asyncevent__current) ++i;
  }
  // The marker is cleared at the end so that the next call is not mistaken for a nested one.
  zo_asyncevent__current = nullptr;
  return 0;
}

namespace {

void MarkNetRoots() {
  gc_mark_q(zo_asyncevent__sources);
  gc_mark_q(zo_asyncevent__current);
}

}  // namespace

void zoInit_net() {
  c_Stack3::m_NIL = nullptr;
  gc_assign(zo_asyncevent__sources, (new c_Stack3)->m_new());
  zo_asyncevent__current = nullptr;
  // The roots hook marks the source stack and the current source at each collection, which keeps
  // every registered source alive.
  gc_add_roots(MarkNetRoots);
}
