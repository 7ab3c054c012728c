// The object model and the incremental mark-and-sweep collector.
//
// Every script-level object derives from gc_object (normally through Object)
// and is created with `new`, which allocates through gc_object_alloc. Objects
// are never deleted by hand: the collector destroys them lazily after a sweep.
//
// Writing a collected class:
//   class c_Foo : public Object {
//    public:
//     c_Bar* m_bar = nullptr;          // every field gets a start value
//     Array<float> m_table;            // (an Array starts as the empty array)
//     String m_name;
//     c_Foo* m_new(c_Bar* bar) { gc_assign(m_bar, bar); return this; }
//     void mark() override { Object::mark(); gc_mark_q(m_bar); gc_mark_q(m_table); }
//   };
//   c_Foo* foo = (new c_Foo)->m_new(bar);
//
// The write rule: every store of a collected object or array into a module
// global, a field of a collected object or an element of an object array goes
// through gc_assign(lhs, rhs). Stores into locals need nothing.
//
// Roots: each library registers one function that calls gc_mark_q on every
// module global holding a collected object or array (gc_add_roots).
//
// Colours: with gc_markbit the current value, colour == gc_markbit is white
// (unmarked), 1 - gc_markbit is marked (grey on the queued list, black on the
// marked list), and 3 is permanent (the shared empty arrays: on no list).
//
// Everything here runs on the main thread, except gc_ext_malloced.
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>

#include "runtime/string.h"

// Tag for the statically built objects that are on no list: the list heads
// and the shared empty arrays.
struct gc_static_t {
  explicit constexpr gc_static_t(int colour) : colour(colour) {}
  int colour;
};
constexpr int GC_PERMANENT_COLOUR = 3;
// Tag for the heads of the collector's lists (each starts linked to itself).
struct gc_list_head_t {};

class gc_object {
 public:
  gc_object* succ;
  gc_object* pred;
  int flags;  // bits 3 and up: size in bytes; bits 0-1: colour

  // A collected object: takes the block that gc_object_alloc just handed out,
  // gives it the white colour and appends it to the unmarked list.
  gc_object();
  // A static object on no list (list head, permanent empty array).
  explicit constexpr gc_object(gc_static_t tag) : succ(nullptr), pred(nullptr), flags(tag.colour) {}
  // An empty list's head.
  explicit constexpr gc_object(gc_list_head_t) : succ(this), pred(this), flags(0) {}
  gc_object(const gc_object&) = delete;
  gc_object& operator=(const gc_object&) = delete;

  virtual ~gc_object();
  // Queues (gc_mark_q) every field holding a collected object or array.
  virtual void mark();

  int Size() const { return flags & ~7; }
  int Colour() const { return flags & 3; }

  static void* operator new(std::size_t size);
  // Only reached when construction fails; the collector frees objects itself.
  static void operator delete(void* block, std::size_t size);
};

// The base of the script layer's interface classes (c_IAsyncEventSource...).
// The object behind an interface reference is found by a cross cast.
class gc_interface {
 public:
  virtual ~gc_interface() = default;
};

class Object : public gc_object {
 public:
  // Identity: the same object.
  virtual bool Equals(Object* other);
  // The difference of the two addresses, saturated to the int range.
  virtual int Compare(Object* other);
  // The debugger's description: "+Object\n".
  virtual String debug();
};

// --- Collector state -----------------------------------------------------------------------------
constexpr int GC_FULL_COLLECTION_BYTES = 8388608;  // 8 MiB
constexpr int GC_CACHED_MAX_SIZE = 56;             // blocks up to this are recycled
constexpr int GC_CACHE_LISTS = 8;                  // index = size / 8

extern int gc_markbit;
extern gc_object gc_free_list;      // swept, waiting to be destroyed
extern gc_object gc_marked_list;    // black
extern gc_object gc_unmarked_list;  // white
extern gc_object gc_queued_list;    // grey
extern int gc_new_bytes;
extern std::atomic<int> gc_ext_new_bytes;
extern int gc_alloced_bytes;
extern int gc_max_alloced_bytes;
extern int gc_marked_bytes;
extern int gc_free_bytes;
extern gc_object* gc_cache[GC_CACHE_LISTS];

// --- Start-up ------------------------------------------------------------------------------------
void gc_init1();  // empty lists (before zoInit)
void gc_init2();  // queue the roots (after zoInit)

// Registers a function that queues a library's module globals. Registering the
// same function again is ignored.
void gc_add_roots(void (*markRoots)());

// --- Allocation ----------------------------------------------------------------------------------
// Memory for a new object of `size` bytes (rounded up to 8). Construct a
// gc_object-derived object in it at once: its constructor links it.
void* gc_object_alloc(int size);
// The same, with every byte zero. A block too large to be recycled comes from
// calloc, whose large blocks are fresh pages: the parts of a big array that
// are never written then take no resident memory.
void* gc_object_alloc_zeroed(int size);
// Sets `bytes` bytes of a block to zero. The whole pages of a large range go
// back to the system, which maps fresh zeroed ones when they are next touched:
// a large table that is cleared often but mostly unused takes no resident
// memory (on a kernel without a shared zero page, even reading it would).
void gc_zero_fill(void* data, std::size_t bytes);
// Frees the block of an object whose destructor has run (the object starts its block).
// Kept, with no caller, for the collector's promised interface; the sweep frees its own blocks.
void gc_object_free(gc_object* object);
// Destroys swept objects until gc_free_bytes dropped by `bytes` or reached 0.
void gc_flush_free(int bytes);
// Counts memory allocated outside the collector; any thread may call it.
void gc_ext_malloced(int bytes);

// --- Marking -------------------------------------------------------------------------------------
void gc_move_to_queued(gc_object* object);
void gc_move_to_marked(gc_object* object);

// Queue: a white object turns grey. This is also the write rule.
inline void gc_mark_q(gc_object* object) {
  if (object && (object->flags & 3) == gc_markbit) gc_move_to_queued(object);
}
// Mark now: a white object turns black and its mark() runs.
inline void gc_mark(gc_object* object) {
  if (object && (object->flags & 3) == gc_markbit) gc_move_to_marked(object);
}

// The collected object behind a reference of class or interface type.
template <class T>
inline gc_object* gc_object_of(T* p) {
  if constexpr (std::is_base_of_v<gc_object, T>) {
    return p;
  } else {
    static_assert(std::is_base_of_v<gc_interface, T>, "not a collected type");
    return dynamic_cast<gc_object*>(p);
  }
}
template <class T>
inline void gc_mark_q(T* p) {
  if (p) gc_mark_q(gc_object_of(p));
}
template <class T>
inline void gc_mark(T* p) {
  if (p) gc_mark(gc_object_of(p));
}
inline void gc_mark_q(std::nullptr_t) {}

// The write rule for references (arrays: see runtime/array.h).
template <class T, class U>
inline void gc_assign(T*& lhs, U* rhs) {
  gc_mark_q(rhs);
  lhs = rhs;
}
template <class T>
inline void gc_assign(T*& lhs, std::nullptr_t) {
  lhs = nullptr;
}

void gc_mark();                   // the roots: every registered root function
void gc_mark_queued(int target);  // scan grey objects until gc_marked_bytes >= target
void gc_sweep();                  // only with the queued list empty
void gc_collect();                // one collector step
void gc_collect_all();            // mark all, sweep, queue the roots
// Kept, with no caller, for the collector's promised interface: locals are never scanned, so it does nothing.
void gc_mark_locals();

// Checks one list's links; on failure prints the message and "LIST ERROR!"
// and exits with status -1.
void gc_validate_list(gc_object* list, const char* message);
