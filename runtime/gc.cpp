/*
 * Runs an incremental mark-and-sweep collector over intrusive rings with sentinel heads. New
 * objects join the unmarked ring, and marking moves them through the queued ring to the marked
 * ring, calling mark() so they queue what they reference. gc_sweep then turns what is still
 * unmarked into the free ring, whose destructors run later as allocations call gc_flush_free. An
 * object counts as unmarked while the low bit of its flags equals gc_markbit; queuing or marking
 * flips that bit, and the sweep flips gc_markbit so every survivor reads as unmarked again. Each
 * cycle starts with gc_mark calling the functions registered through gc_add_roots.
 */
#include "runtime/gc.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#include "runtime/errors.h"

// --- State ---------------------------------------------------------------------------------------
int gc_markbit = 1;
gc_object gc_free_list{gc_list_head_t{}};
gc_object gc_marked_list{gc_list_head_t{}};
gc_object gc_unmarked_list{gc_list_head_t{}};
gc_object gc_queued_list{gc_list_head_t{}};
int gc_new_bytes = 0;
std::atomic<int> gc_ext_new_bytes{0};
int gc_alloced_bytes = 0;
int gc_max_alloced_bytes = 0;
int gc_marked_bytes = 0;
int gc_free_bytes = 0;
gc_object* gc_cache[GC_CACHE_LISTS] = {};

namespace {

constexpr int MAX_ROOT_FUNCTIONS = 64;
void (*g_rootFunctions[MAX_ROOT_FUNCTIONS])() = {};
int g_rootFunctionCount = 0;

// Blocks handed out by gc_object_alloc whose gc_object constructor has not run
// yet. Allocations nest (an argument of a constructor may allocate), and the
// inner object is always constructed first, so this is a stack.
struct PendingBlock {
  char* start;
  int size;
};
constexpr int MAX_PENDING = 64;
PendingBlock g_pending[MAX_PENDING];
int g_pendingCount = 0;

// Rounds up to a multiple of 8 (13 gives 16), which keeps the low flag bits free for the colour
// and makes size / 8 an exact cache index.
int RoundToBlock(int size) { return (size + 7) & ~7; }

void Unlink(gc_object* object) {
  object->pred->succ = object->succ;
  object->succ->pred = object->pred;
}

void AppendTo(gc_object& list, gc_object* object) {
  object->pred = list.pred;
  object->succ = &list;
  list.pred->succ = object;
  list.pred = object;
}

bool IsEmpty(const gc_object& list) { return list.succ == &list; }

void MakeEmpty(gc_object& list) {
  list.succ = &list;
  list.pred = &list;
}

// Moves every object of `from` to the tail of `to`.
void AppendList(gc_object& to, gc_object& from) {
  if (IsEmpty(from)) return;
  gc_object* first = from.succ;
  gc_object* last = from.pred;
  first->pred = to.pred;
  to.pred->succ = first;
  last->succ = &to;
  to.pred = last;
  MakeEmpty(from);
}

// A recycled block: no object lives in it, only the link in the place of succ.
struct CachedBlock {
  void* vtable;
  gc_object* succ;
};
static_assert(offsetof(CachedBlock, succ) == sizeof(void*), "succ follows the vtable pointer");

gc_object*& NextCached(gc_object* block) { return reinterpret_cast<CachedBlock*>(block)->succ; }

// Blocks up to GC_CACHED_MAX_SIZE go onto a singly linked stack per size, a 24-byte block onto
// gc_cache[3], for AllocateBlock to reuse; larger ones go back to the C heap.
void ReleaseBlock(void* block, int size) {
  if (size <= GC_CACHED_MAX_SIZE) {
    gc_object* cached = static_cast<gc_object*>(block);
    NextCached(cached) = gc_cache[size / 8];
    gc_cache[size / 8] = cached;
  } else {
    std::free(block);
  }
}

// Runs the destructor of the head of the free list and frees its block.
void DestroyOldestGarbage() {
  gc_object* object = gc_free_list.succ;
  Unlink(object);
  const int size = object->Size();
  // The block start and the size are both taken before the destructor runs, since the dynamic type
  // is unusable afterwards; dynamic_cast<void*> gives the most-derived object's address, where the
  // block begins.
  void* block = dynamic_cast<void*>(object);
  object->~gc_object();
  gc_free_bytes -= size;
  ReleaseBlock(block, size);
}

}  // namespace

// --- Start-up ------------------------------------------------------------------------------------
void gc_init1() {
  MakeEmpty(gc_free_list);
  MakeEmpty(gc_marked_list);
  MakeEmpty(gc_unmarked_list);
  MakeEmpty(gc_queued_list);
}

void gc_init2() { gc_mark(); }

// Registering the same function twice is ignored; a 65th distinct function is a runtime error.
void gc_add_roots(void (*markRoots)()) {
  for (int i = 0; i < g_rootFunctionCount; ++i) {
    if (g_rootFunctions[i] == markRoots) return;
  }
  if (g_rootFunctionCount == MAX_ROOT_FUNCTIONS) {
    dbg_error("Too many collector root functions");
  }
  g_rootFunctions[g_rootFunctionCount++] = markRoots;
}

// --- Objects -------------------------------------------------------------------------------------
gc_object::gc_object() {
  char* self = reinterpret_cast<char*>(this);
  if (g_pendingCount > 0) {
    const PendingBlock& top = g_pending[g_pendingCount - 1];
    // A range test rather than equality, since the gc_object subobject need not sit at the start
    // of the block.
    if (self >= top.start && self < top.start + top.size) {
      --g_pendingCount;
      flags = top.size | gc_markbit;
      AppendTo(gc_unmarked_list, this);
      gc_alloced_bytes += top.size;
      if (gc_alloced_bytes > gc_max_alloced_bytes) gc_max_alloced_bytes = gc_alloced_bytes;
      return;
    }
  }
  // Not made by `new`: a member or a local. It never joins a list.
  succ = nullptr;
  pred = nullptr;
  flags = GC_PERMANENT_COLOUR;
}

gc_object::~gc_object() = default;

void gc_object::mark() {}

void* gc_object::operator new(std::size_t size) { return gc_object_alloc(static_cast<int>(size)); }

void gc_object::operator delete(void* block, std::size_t size) {
  // A constructor threw before the block was linked: hand it back unused.
  if (g_pendingCount > 0 && g_pending[g_pendingCount - 1].start == block) {
    // Undoes the accounting AllocateBlock did, as the block never became an object.
    const int rounded = g_pending[--g_pendingCount].size;
    gc_new_bytes -= rounded;
    ReleaseBlock(block, rounded);
    return;
  }
  (void)size;
  dbg_error("A collected object was deleted");
}

bool Object::Equals(Object* other) { return this == other; }

int Object::Compare(Object* other) {
  // Clamping to int keeps only the sign meaningful for order; objects 2^33 bytes apart compare as
  // INT_MAX.
  const intptr_t difference = reinterpret_cast<intptr_t>(this) - reinterpret_cast<intptr_t>(other);
  if (difference > INT_MAX) return INT_MAX;
  if (difference < INT_MIN) return INT_MIN;
  return static_cast<int>(difference);
}

String Object::debug() { return String("+Object\n"); }

// --- Allocation ----------------------------------------------------------------------------------
namespace {

void* AllocateBlock(int size, bool zeroed) {
  size = RoundToBlock(size);
  gc_new_bytes += size;
  // Garbage as large as the request is destroyed first, so its blocks may already sit in the cache
  // for this very allocation.
  gc_flush_free(size);
  void* block = nullptr;
  if (size <= GC_CACHED_MAX_SIZE && gc_cache[size / 8]) {
    block = gc_cache[size / 8];
    gc_cache[size / 8] = NextCached(gc_cache[size / 8]);
    if (zeroed) std::memset(block, 0, static_cast<std::size_t>(size));
  } else {
    block = zeroed ? std::calloc(1, static_cast<std::size_t>(size)) : std::malloc(static_cast<std::size_t>(size));
    if (!block) std::abort();
  }
  if (g_pendingCount == MAX_PENDING) dbg_error("Collected allocations nested too deep");
  g_pending[g_pendingCount++] = PendingBlock{static_cast<char*>(block), size};
  return block;
}

}  // namespace

void* gc_object_alloc(int size) { return AllocateBlock(size, false); }
void* gc_object_alloc_zeroed(int size) { return AllocateBlock(size, true); }

void gc_zero_fill(void* data, std::size_t bytes) {
  constexpr std::size_t kSmallestReleased = std::size_t{1} << 20;  // below this, writing is cheaper
  char* start = static_cast<char*>(data);
  char* end = start + bytes;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  char* first = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1));
  char* last = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(end) & ~(page - 1));
  // Below 1 MiB, or when madvise fails, the whole range is written; otherwise the whole pages in
  // between go to madvise and only the partial pages at both ends are written.
  if (bytes < kSmallestReleased || madvise(first, static_cast<std::size_t>(last - first), MADV_DONTNEED) != 0) {
    std::memset(data, 0, bytes);
    return;
  }
  // With 4096-byte pages and data starting at 0x1010, first is 0x2000, so 0xFF0 head bytes are
  // written here.
  std::memset(start, 0, static_cast<std::size_t>(first - start));
  std::memset(last, 0, static_cast<std::size_t>(end - last));
}

void gc_object_free(gc_object* object) {
  const int size = object->Size();
  gc_free_bytes -= size;
  ReleaseBlock(static_cast<void*>(object), size);
}

void gc_flush_free(int bytes) {
  const int target = gc_free_bytes - bytes;
  // Destroys the oldest garbage until the free count has dropped by at least bytes, spreading
  // destructor work over allocations in proportion to their size.
  while (gc_free_bytes > 0 && gc_free_bytes > target && !IsEmpty(gc_free_list)) {
    DestroyOldestGarbage();
  }
}

void gc_ext_malloced(int bytes) { gc_ext_new_bytes.fetch_add(bytes); }

// --- Marking -------------------------------------------------------------------------------------
void gc_move_to_queued(gc_object* object) {
  object->flags ^= 1;
  Unlink(object);
  AppendTo(gc_queued_list, object);
}

void gc_move_to_marked(gc_object* object) {
  object->flags ^= 1;
  gc_marked_bytes += object->Size();
  Unlink(object);
  AppendTo(gc_marked_list, object);
  object->mark();
}

void gc_mark() {
  for (int i = 0; i < g_rootFunctionCount; ++i) g_rootFunctions[i]();
}

void gc_mark_queued(int target) {
  // Objects that mark() queues join the tail of the queued ring, so the ring drains breadth-first
  // until the marked bytes reach target.
  while (gc_marked_bytes < target && !IsEmpty(gc_queued_list)) {
    gc_object* object = gc_queued_list.succ;
    Unlink(object);
    AppendTo(gc_marked_list, object);
    gc_marked_bytes += object->Size();
    object->mark();
  }
}

void gc_sweep() {
  const int garbage = gc_alloced_bytes - gc_marked_bytes;
  if (garbage != 0) {
    // Everything still unmarked after marking is garbage; the survivors then become the next
    // cycle's unmarked ring.
    AppendList(gc_free_list, gc_unmarked_list);
    gc_free_bytes += garbage;
  }
  AppendList(gc_unmarked_list, gc_marked_list);
  gc_alloced_bytes = gc_marked_bytes;
  gc_marked_bytes = 0;
  gc_markbit ^= 1;
}

void gc_collect() {
  const long long fresh = static_cast<long long>(gc_new_bytes) + gc_ext_new_bytes.load();
  if (fresh > GC_FULL_COLLECTION_BYTES) {
    // Subtracting the loaded value instead of storing zero keeps any bytes another thread added
    // between the load and the subtraction.
    gc_ext_new_bytes.fetch_sub(gc_ext_new_bytes.load());
    gc_mark_queued(INT_MAX);
    gc_sweep();
    gc_mark();
    gc_new_bytes = 0;
    return;
  }
  // Below the threshold, marking advances in proportion: when the new bytes are a quarter of
  // GC_FULL_COLLECTION_BYTES, the target is the new bytes plus a quarter of the older ones.
  const long long share =
      static_cast<long long>(gc_alloced_bytes - gc_new_bytes) * gc_new_bytes / GC_FULL_COLLECTION_BYTES;
  gc_mark_queued(static_cast<int>(gc_new_bytes + share));
}

void gc_collect_all() {
  gc_mark_queued(INT_MAX);
  gc_sweep();
  gc_mark();
}

void gc_mark_locals() {}

void gc_validate_list(gc_object* list, const char* message) {
  gc_object* node = list;
  // Walks the ring once from its head and exits with status -1 at the first link whose neighbour
  // does not point back.
  do {
    gc_object* next = node->succ;
    if (!next || !node->pred || next->pred != node) {
      if (message) std::printf("%s\n", message);
      std::printf("LIST ERROR!\n");
      std::fflush(stdout);
      std::exit(-1);
    }
    node = next;
  } while (node != list);
}
