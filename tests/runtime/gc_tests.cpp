#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>

#include "runtime/runtime.h"
#include "tests/runtime/collector_fixture.h"

namespace {

// An object with one reference field and a string, counting its destruction.
class c_Probe : public Object {
 public:
  c_Probe* m_other = nullptr;
  String m_text;

  static inline int destroyed = 0;
  ~c_Probe() override { ++destroyed; }
  void mark() override {
    Object::mark();
    gc_mark_q(m_other);
  }
};

// Exactly 56 bytes: the largest size recycled through the block caches.
class c_Block56 : public Object {
 public:
  int m_a = 0;
  void* m_b = nullptr;
  void* m_c = nullptr;
  void* m_d = nullptr;
};
static_assert(sizeof(c_Block56) == 56, "the probe must be a 56-byte block");

class c_ArrayHolder : public Object {
 public:
  Array<c_Probe*> m_probes;
  Array<int> m_numbers;
  void mark() override {
    Object::mark();
    gc_mark_q(m_probes);
    gc_mark_q(m_numbers);
  }
};

// A class whose C++ constructor takes an argument, so that one allocation
// happens between another's memory request and its construction.
class c_Wrapper : public Object {
 public:
  explicit c_Wrapper(c_Probe* inner) : m_inner(inner) {}
  c_Probe* m_inner;
};

using GcTest = CollectorTest;

// The process's resident memory (VmRSS), in KiB.
long ResidentKibibytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

TEST_F(GcTest, NewObjectsAreWhiteOnTheUnmarkedListAndCounted) {
  ASSERT_EQ(gc_alloced_bytes, 0);
  c_Probe* probe = new c_Probe;
  EXPECT_EQ(probe->Colour(), gc_markbit);
  EXPECT_EQ(probe->Size() % 8, 0);
  EXPECT_GE(probe->Size(), static_cast<int>(sizeof(c_Probe)));
  EXPECT_TRUE(IsOn(gc_unmarked_list, probe));
  EXPECT_EQ(gc_alloced_bytes, probe->Size());
  EXPECT_EQ(gc_new_bytes, probe->Size());
  gc_validate_list(&gc_unmarked_list, "unmarked");
}

TEST_F(GcTest, NestedAllocationsAreEachLinkedOnce) {
  c_Wrapper* outer = new c_Wrapper(new c_Probe);
  EXPECT_TRUE(IsOn(gc_unmarked_list, outer));
  EXPECT_TRUE(IsOn(gc_unmarked_list, outer->m_inner));
  EXPECT_EQ(ListLength(gc_unmarked_list), 2);
  EXPECT_EQ(gc_alloced_bytes, outer->Size() + outer->m_inner->Size());
}

TEST_F(GcTest, AnObjectStoredIntoABlackObjectSurvivesTheSweep) {
  gc_add_roots(&RootMarker);
  c_Probe* holder = new c_Probe;
  c_Probe* other = new c_Probe;
  holder->m_other = other;
  root = holder;
  gc_mark();
  gc_mark_queued(INT_MAX);
  ASSERT_TRUE(IsOn(gc_marked_list, holder));  // both black
  ASSERT_TRUE(IsOn(gc_marked_list, other));

  c_Probe* kept = new c_Probe;
  gc_assign(holder->m_other, kept);  // the write rule turns it grey
  EXPECT_TRUE(IsOn(gc_queued_list, kept));
  c_Probe* lost = new c_Probe;
  other->m_other = lost;  // the same store without the rule

  gc_collect_all();
  EXPECT_FALSE(IsOn(gc_free_list, holder));
  EXPECT_FALSE(IsOn(gc_free_list, kept));
  EXPECT_TRUE(IsOn(gc_free_list, lost));
}

TEST_F(GcTest, GarbageIsDestroyedOnlyWhenLaterAllocationsReachIt) {
  const String text("held by the probe");
  c_Probe* garbage = new c_Probe;
  garbage->m_text = text;
  ASSERT_EQ(text.rep->refs, 2);
  const int size = garbage->Size();

  gc_collect_all();  // sweep: the probe is unreachable
  ASSERT_TRUE(IsOn(gc_free_list, garbage));
  EXPECT_EQ(gc_free_bytes, size);
  const int destroyedBefore = c_Probe::destroyed;
  EXPECT_EQ(text.rep->refs, 2);  // not yet destroyed

  new c_Block56;  // an allocation destroys at least its own size of garbage
  EXPECT_EQ(c_Probe::destroyed, destroyedBefore + 1);
  EXPECT_EQ(text.rep->refs, 1);
  EXPECT_EQ(gc_free_bytes, 0);
}

TEST_F(GcTest, AFreed56ByteBlockIsReused) {
  c_Block56* first = new c_Block56;
  ASSERT_EQ(first->Size(), 56);
  gc_collect_all();
  ASSERT_TRUE(IsOn(gc_free_list, first));
  c_Block56* second = new c_Block56;
  EXPECT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_TRUE(IsOn(gc_unmarked_list, second));
}

TEST_F(GcTest, SharedEmptyArraysAreNeverOnAList) {
  gc_add_roots(&RootMarker);
  c_ArrayHolder* holder = new c_ArrayHolder;
  root = holder;
  gc_assign(holder->m_numbers, Array<int>(0));
  gc_assign(holder->m_probes, Array<c_Probe*>());
  gc_mark_q(Array<float>());
  gc_mark(Array<String>());
  gc_mark();
  gc_collect_all();
  gc_collect_all();
  EXPECT_EQ(holder->m_numbers.rep, &Array<int>::nullRep);
  for (gc_object* permanent :
       {static_cast<gc_object*>(&Array<int>::nullRep), static_cast<gc_object*>(&Array<c_Probe*>::nullRep),
        static_cast<gc_object*>(&Array<float>::nullRep), static_cast<gc_object*>(&Array<String>::nullRep)}) {
    EXPECT_EQ(permanent->Colour(), GC_PERMANENT_COLOUR);
    EXPECT_EQ(permanent->succ, nullptr);
    EXPECT_EQ(permanent->pred, nullptr);
  }
}

TEST_F(GcTest, ObjectArraysMarkTheirElementsAtOnce) {
  Array<c_Probe*> probes(3);
  c_Probe* element = new c_Probe;
  c_Probe* child = new c_Probe;
  element->m_other = child;
  probes[1] = element;
  gc_mark(probes);
  EXPECT_TRUE(IsOn(gc_marked_list, probes.rep));
  EXPECT_TRUE(IsOn(gc_marked_list, element));  // marked straight away
  EXPECT_TRUE(IsOn(gc_queued_list, child));    // queued by the element's mark()
  EXPECT_EQ(gc_marked_bytes, probes.rep->Size() + element->Size());
}

TEST_F(GcTest, ACollectorStepWithNothingAllocatedMarksNothing) {
  gc_add_roots(&RootMarker);
  root = new c_Probe;
  gc_mark();
  gc_new_bytes = 0;
  gc_collect();
  EXPECT_EQ(gc_marked_bytes, 0);
  EXPECT_TRUE(IsOn(gc_queued_list, root));
}

TEST_F(GcTest, AnIncrementalStepMarksInProportionToFreshAllocation) {
  gc_add_roots(&RootMarker);
  c_Probe* objects[100];
  for (c_Probe*& object : objects) {
    object = new c_Probe;
    gc_mark_q(object);
  }
  const int size = objects[0]->Size();
  ASSERT_EQ(gc_alloced_bytes, 100 * size);
  gc_new_bytes = 10 * size;
  // target = new + (alloced - new) * new / 8 MiB: here the second term is 0.
  gc_collect();
  EXPECT_EQ(gc_marked_bytes, 10 * size);
  EXPECT_EQ(ListLength(gc_queued_list), 90);
}

TEST_F(GcTest, PassingEightMebibytesRunsAFullCollection) {
  gc_add_roots(&RootMarker);
  c_Probe* kept = new c_Probe;
  root = kept;
  gc_init2();
  new c_Probe;  // garbage
  const int markbit = gc_markbit;
  gc_ext_malloced(GC_FULL_COLLECTION_BYTES);
  gc_collect();
  EXPECT_EQ(gc_ext_new_bytes.load(), 0);
  EXPECT_EQ(gc_new_bytes, 0);
  EXPECT_NE(gc_markbit, markbit);
  EXPECT_EQ(ListLength(gc_free_list), 1);
  EXPECT_TRUE(IsOn(gc_queued_list, kept));  // the roots of the next cycle

  Array<float> big(GC_FULL_COLLECTION_BYTES / 4);  // a local: gone after the step
  gc_collect();
  EXPECT_EQ(gc_new_bytes, 0);
  EXPECT_TRUE(IsOn(gc_free_list, big.rep));
}

TEST_F(GcTest, RootFunctionsRegisteredTwiceRunOnce) {
  static int calls = 0;
  struct Counter {
    static void Mark() { ++calls; }
  };
  gc_add_roots(&Counter::Mark);
  gc_add_roots(&Counter::Mark);
  calls = 0;
  gc_init2();
  EXPECT_EQ(calls, 1);
}

TEST_F(GcTest, StringArraysReleaseTheirStringsWhenDestroyed) {
  const String text("shared");
  {
    Array<String> strings(4);
    EXPECT_EQ(strings[3].rep, &String::nullRep);
    strings[0] = text;
    strings[2] = text;
    EXPECT_EQ(text.rep->refs, 3);
    Array<String> grown = strings.Resize(6);
    EXPECT_EQ(text.rep->refs, 5);
    EXPECT_EQ(grown[5].rep, &String::nullRep);
    EXPECT_EQ(strings.Slice(1, 3)[1].rep, text.rep);
  }
  gc_collect_all();
  gc_flush_free(INT_MAX);
  EXPECT_EQ(text.rep->refs, 1);
}

TEST_F(GcTest, ArraysStartZeroedAndEmptyResultsShareTheEmptyArray) {
  Array<int> numbers(5);
  for (int value : numbers) EXPECT_EQ(value, 0);
  Array<bool> flags(3);
  EXPECT_FALSE(flags[2]);
  EXPECT_EQ(numbers.Slice(2, 2).rep, &Array<int>::nullRep);
  EXPECT_EQ(numbers.Resize(0).rep, &Array<int>::nullRep);
  const int values[] = {1, 2, 3};
  Array<int> copy(values, 3);
  EXPECT_EQ(copy.Resize(2)[1], 2);
  EXPECT_EQ(copy.Slice(1)[0], 2);
  EXPECT_EQ(Array<float>(3).rep->Size(), 32 + 16);  // 12 element bytes rounded up
}

// Small blocks come back from the caches with their old contents, large ones
// from the system: both kinds of array must still start zeroed, and a large
// one must not be written through to do so (the framework's tables are tens
// of mebibytes, mostly never touched).
TEST_F(GcTest, RecycledAndLargeArraysStartZeroedWithoutTouchingTheirPages) {
  Array<int> used(5);
  ASSERT_LE(used.rep->Size(), GC_CACHED_MAX_SIZE);
  for (int& value : used) value = -1;
  void* block = used.rep;
  used = Array<int>();
  gc_collect_all();
  Array<int> again(5);
  ASSERT_EQ(static_cast<void*>(again.rep), block) << "the block is recycled";
  for (int value : again) EXPECT_EQ(value, 0);

  constexpr int kLargeLength = 16 << 20;  // 64 MiB of floats
  const long before = ResidentKibibytes();
  Array<float> large(kLargeLength);
  EXPECT_EQ(large[0], 0.0f);
  EXPECT_EQ(large[kLargeLength / 2], 0.0f);
  EXPECT_EQ(large[kLargeLength - 1], 0.0f);
  EXPECT_LT(ResidentKibibytes() - before, 8 * 1024) << "the array's pages were written";
}

// Both ways of clearing (writing a small range, handing back the pages of a
// large one) clear exactly the range, unaligned ends included.
TEST_F(GcTest, ZeroFillClearsExactlyItsRangeAndGivesLargeRangesBack) {
  const struct { int length, from, count; } cases[] = {{100, 10, 50}, {16 << 20, 1, (16 << 20) - 2}};
  for (const auto& c : cases) {
    Array<float> table(c.length);
    for (float& value : table) value = 1;
    const long written = ResidentKibibytes();
    gc_zero_fill(table.Data() + c.from, sizeof(float) * c.count);
    const long cleared = ResidentKibibytes();
    if (c.count > (1 << 20)) {
      EXPECT_LT(cleared, written - 32 * 1024) << "the pages were kept";
    }
    int wrong = 0;
    for (int i = 0; i < c.length; ++i) {
      const bool inside = i >= c.from && i < c.from + c.count;
      if (table[i] != (inside ? 0.0f : 1.0f)) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "length " << c.length;
  }
}

TEST_F(GcTest, ObjectIdentityAndDescription) {
  Object* a = new Object;
  Object* b = new Object;
  EXPECT_TRUE(a->Equals(a));
  EXPECT_FALSE(a->Equals(b));
  EXPECT_EQ(a->Compare(a), 0);
  EXPECT_EQ(a->Compare(b) > 0, a > b);
  EXPECT_EQ(a->debug().ToUtf8(), "+Object\n");
}

TEST_F(GcTest, ACorruptListEndsTheProcess) {
  EXPECT_EXIT(
      {
        gc_object* object = new c_Probe;
        object->pred = nullptr;
        dup2(2, 1);
        gc_validate_list(&gc_unmarked_list, "checking");
      },
      ::testing::ExitedWithCode(255), "checking\nLIST ERROR!");
}

}  // namespace
