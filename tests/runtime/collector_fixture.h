// A test fixture that starts every test with an empty collector: whatever the
// previous test left is swept and destroyed, and the counters start at 0.
#pragma once

#include <gtest/gtest.h>

#include <climits>

#include "runtime/runtime.h"

class CollectorTest : public ::testing::Test {
 protected:
  void SetUp() override { DrainCollector(); }
  void TearDown() override { DrainCollector(); }

  // With nothing rooted, two complete collections put every object on the
  // free list (the first may only whiten what was queued).
  static void DrainCollector() {
    ClearRoots();
    gc_collect_all();
    gc_collect_all();
    gc_flush_free(INT_MAX);
    gc_new_bytes = 0;
    gc_ext_new_bytes = 0;
    gc_max_alloced_bytes = gc_alloced_bytes;
  }

  // Tests that need roots register RootMarker and hold objects in root.
  static void ClearRoots() { root = nullptr; }
  static void RootMarker() { gc_mark_q(root); }
  static inline Object* root = nullptr;

  static int ListLength(const gc_object& list) {
    int n = 0;
    for (const gc_object* o = list.succ; o != &list; o = o->succ) ++n;
    return n;
  }
  static bool IsOn(const gc_object& list, const gc_object* object) {
    for (const gc_object* o = list.succ; o != &list; o = o->succ) {
      if (o == object) return true;
    }
    return false;
  }
};
