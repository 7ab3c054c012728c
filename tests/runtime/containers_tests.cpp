/*
 * Tests for the runtime's containers, random numbers and math helpers. Stack and map tests run
 * under the collector fixture, so each starts with an empty heap and can check which objects the
 * collector frees. The stack tests trace the storage growth rule, (length + 5) * 2, from empty.
 * The map tests check the red-black tree shape through CheckSubtree after skewed inserts. The
 * random and math tests pin exact values and edge cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "runtime/runtime.h"
#include "tests/runtime/collector_fixture.h"

namespace {

class c_Item : public Object {
 public:
  int m_id = 0;
  c_Item* m_new(int id) {
    m_id = id;
    return this;
  }
};

// An interface-only base, so that a stack of interface pointers is tested apart from a stack of
// objects.
class c_ISource : public gc_interface {
 public:
  virtual int p_Id() = 0;
};
class c_Source : public Object, public c_ISource {
 public:
  int p_Id() override { return 7; }
};

using c_ItemStack = c_StackOf<c_Item*>;
using c_SourceStack = c_StackOf<c_ISource*>;
using c_ItemMap = c_IntMapOf<c_Item*>;

using StackTest = CollectorTest;
using MapTest = CollectorTest;

// The first push on empty storage allocates (0 + 5) * 2 = 10 slots. The eleventh push finds all 10
// used and grows to (10 + 5) * 2 = 30.
TEST_F(StackTest, StorageGrowsToTenThenThirty) {
  c_Stack2* stack = (new c_Stack2)->m_new();
  EXPECT_EQ(stack->m_data.rep, &Array<String>::nullRep);
  stack->p_Push4(String("first"));
  EXPECT_EQ(stack->m_data.Length(), 10);
  for (int i = 1; i < 10; ++i) stack->p_Push4(String(i));
  EXPECT_EQ(stack->m_data.Length(), 10);
  stack->p_Push4(String("eleventh"));
  EXPECT_EQ(stack->m_data.Length(), 30);
  EXPECT_EQ(stack->p_Length2(), 11);
  EXPECT_EQ(stack->p_Get(0).ToUtf8(), "first");
  EXPECT_EQ(stack->p_Get(10).ToUtf8(), "eleventh");
  // Reading past the length gives an empty string rather than failing.
  EXPECT_TRUE(stack->p_Get(11).IsEmpty());
}

TEST_F(StackTest, SettingTheLengthReleasesAndGrows) {
  const String text("held");
  c_Stack2* stack = (new c_Stack2)->m_new();
  for (int i = 0; i < 4; ++i) stack->p_Push4(text);
  // One reference is held by the local and one by each of the four slots.
  ASSERT_EQ(text.rep->refs, 5);
  stack->p_Length(0);
  // Shrinking the length releases the strings in the dropped slots, but the storage keeps its
  // size.
  EXPECT_EQ(text.rep->refs, 1);
  EXPECT_EQ(stack->m_data.Length(), 10);

  stack->p_Length(25);  // larger than (0 + 5) * 2
  EXPECT_EQ(stack->m_data.Length(), 25);
  EXPECT_EQ(stack->p_Length2(), 25);
  stack->p_Length(3);
  stack->p_Length(26);  // (3 + 5) * 2 = 16 < 26
  EXPECT_EQ(stack->m_data.Length(), 26);

  stack->p_Push4(text);  // full at 26: grows to (26 + 5) * 2
  EXPECT_EQ(stack->m_data.Length(), 62);
  stack->p_Clear();
  EXPECT_EQ(stack->p_Length2(), 0);
  EXPECT_EQ(stack->m_data.Length(), 62);
  EXPECT_EQ(text.rep->refs, 1);
}

TEST_F(StackTest, PushingArraysAndConvertingBack) {
  String words[] = {String("a"), String("b"), String("c"), String("d")};
  const Array<String> values(words, 4);
  c_StringStack* stack = (new c_StringStack)->m_new();
  // Pushes two elements starting at offset 1 ("b", "c"). The next push takes everything from
  // offset 2 to the end ("c", "d").
  stack->p_Push5(values, 1, 2);
  stack->p_Push6(values, 2);
  EXPECT_EQ(stack->p_Join(String("-")).ToUtf8(), "b-c-c-d");
  EXPECT_EQ(stack->p_ToArray().Length(), 4);
  // An empty stack converts to the shared empty array, not to a new one.
  EXPECT_EQ((new c_StringStack)->m_new()->p_ToArray().rep, &Array<String>::nullRep);

  c_StringStack* copy = (new c_StringStack)->m_new(values);
  // The copy must hold its own elements, so changing the source array afterwards does not show in
  // it.
  values[0] = String("changed");
  EXPECT_EQ(copy->p_Join(String("")).ToUtf8(), "abcd");
  EXPECT_TRUE(copy->p_Contains2(String("c")));
  EXPECT_FALSE(copy->p_Contains2(String("changed")));
}

TEST_F(StackTest, ReferenceStacksCompareIdentityAndKeepTheirElements) {
  gc_add_roots(&RootMarker);
  c_SourceStack* sources = (new c_SourceStack)->m_new();
  root = sources;
  c_Source* member = new c_Source;
  c_Source* stranger = new c_Source;
  sources->p_Push(member);
  // Contains compares by identity, so an equal but different object is not found.
  EXPECT_TRUE(sources->p_Contains2(member));
  EXPECT_FALSE(sources->p_Contains2(stranger));
  EXPECT_EQ(sources->p_Get(0)->p_Id(), 7);

  // Marking from the roots and then two full collections free only what the rooted stack cannot
  // reach.
  gc_mark();
  gc_collect_all();
  gc_collect_all();
  EXPECT_FALSE(IsOn(gc_free_list, member));
  EXPECT_TRUE(IsOn(gc_free_list, stranger));
}

TEST_F(StackTest, AnItemPushedDuringACycleSurvives) {
  gc_add_roots(&RootMarker);
  c_ItemStack* stack = (new c_ItemStack)->m_new();
  root = stack;
  stack->p_Push((new c_Item)->m_new(0));
  gc_mark();
  gc_mark_queued(INT_MAX);  // stack and storage black
  c_Item* late = (new c_Item)->m_new(1);
  // The push lands in a stack already marked black. It must still keep the new item alive through
  // the sweep.
  stack->p_Push(late);
  gc_collect_all();
  EXPECT_FALSE(IsOn(gc_free_list, late));
}

// Checks order, parent links, colours and black heights; returns the black height.
int CheckSubtree(c_ItemMap::Node* node, c_ItemMap::Node* parent, long long low, long long high, int* count) {
  // An empty child counts as one black level, so a leaf's two sides always agree.
  if (!node) return 1;
  ++*count;
  EXPECT_EQ(node->m_parent, parent);
  EXPECT_GT(node->m_key, low);
  EXPECT_LT(node->m_key, high);
  EXPECT_TRUE(node->m_color == RB_RED || node->m_color == RB_BLACK);
  if (node->m_color == RB_RED) {
    EXPECT_FALSE(node->m_left && node->m_left->m_color == RB_RED);
    EXPECT_FALSE(node->m_right && node->m_right->m_color == RB_RED);
  }
  const int left = CheckSubtree(node->m_left, node, low, node->m_key, count);
  const int right = CheckSubtree(node->m_right, node, node->m_key, high, count);
  EXPECT_EQ(left, right);
  // Each child's range is bounded by this node's key, so every key in the tree is checked against
  // all of its ancestors.
  return left + (node->m_color == RB_BLACK ? 1 : 0);
}

TEST_F(MapTest, StaysARedBlackTreeAfterManyInserts) {
  c_ItemMap* map = (new c_ItemMap)->m_new();
  std::set<int> keys;
  // A fixed seed makes the random keys, and the duplicates among them, the same on every run.
  zo_random_Seed = 99;
  for (int i = 0; i < 2000; ++i) {
    const int key = static_cast<int>(zo_random_Rnd3(5000));
    // Set reports true only when it adds a new key, just as std::set::insert does.
    EXPECT_EQ(map->p_Set(key, (new c_Item)->m_new(i)), keys.insert(key).second);
  }
  // Sorted runs stress the rotations. Their keys (6000..6299 and -1..-299) lie outside the random
  // range 0..4999, so none of them collide.
  for (int key = 6000; key < 6300; ++key) map->p_Insert(key, nullptr);  // ascending run
  for (int key = -1; key > -300; --key) map->p_Insert(key, nullptr);    // descending run
  ASSERT_NE(map->m_root, nullptr);
  EXPECT_EQ(map->m_root->m_color, RB_BLACK);
  int count = 0;
  // The bounds are long long so that any int key lies strictly between them.
  CheckSubtree(map->m_root, nullptr, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(),
               &count);
  // The count is the distinct random keys, plus 300 ascending keys, plus 299 descending keys.
  EXPECT_EQ(count, static_cast<int>(keys.size()) + 300 + 299);
}

TEST_F(MapTest, SetReplacesTheValueOfAnExistingKey) {
  c_ItemMap* map = (new c_ItemMap)->m_new();
  EXPECT_FALSE(map->p_Contains(5));
  EXPECT_EQ(map->p_FindNode(5), nullptr);
  c_Item* first = (new c_Item)->m_new(1);
  c_Item* second = (new c_Item)->m_new(2);
  EXPECT_TRUE(map->p_Set(5, first));
  EXPECT_FALSE(map->p_Set(5, second));
  EXPECT_TRUE(map->p_Contains(5));
  EXPECT_EQ(map->p_FindNode(5)->m_value, second);
  // Replacing a value adds no node, so the root stays alone.
  EXPECT_EQ(map->m_root->m_left, nullptr);
  EXPECT_EQ(map->m_root->m_right, nullptr);
}

TEST_F(MapTest, ReachableNodesAndValuesSurviveCollections) {
  gc_add_roots(&RootMarker);
  c_ItemMap* map = (new c_ItemMap)->m_new();
  root = map;
  gc_mark();
  // The nodes and items created after this point are all inserted into a map that is already
  // black.
  gc_mark_queued(INT_MAX);  // the map is black before the inserts
  for (int key = 0; key < 50; ++key) map->p_Insert(key, (new c_Item)->m_new(key));
  gc_collect_all();
  gc_collect_all();
  EXPECT_EQ(ListLength(gc_free_list), 0);
  for (int key = 0; key < 50; ++key) EXPECT_EQ(map->p_FindNode(key)->m_value->m_id, key);
}

TEST(RandomTest, FollowsTheLinearCongruentialSequence) {
  zoInit_runtime();
  EXPECT_EQ(zo_random_Seed, 1234);
  // The seed after init is fixed, and Rnd scales the new seed's top bits into a fraction below 1.
  EXPECT_FLOAT_EQ(zo_random_Rnd(), 11984094.0f / 16777216.0f);
  EXPECT_EQ(static_cast<uint32_t>(zo_random_Seed), 3067928073u);
  const int before = zo_random_Seed;
  // Even an empty range advances the seed.
  EXPECT_EQ(zo_random_Rnd2(5, 5), 5.0f);
  EXPECT_NE(zo_random_Seed, before);
  zo_random_Seed = -1;  // 0xFFFFFFFF: the top bits give the largest value below 1
  const float r = zo_random_Rnd3(10);
  EXPECT_GE(r, 0.0f);
  EXPECT_LT(r, 10.0f);
}

// The edges where a plain library call would give another answer.
TEST(MathTest, IntegerAndFloatHelpers) {
  // Abs of the smallest int stays negative, because its magnitude has no int value.
  EXPECT_EQ(zo_math_Abs(std::numeric_limits<int>::min()), std::numeric_limits<int>::min());
  // A NaN first argument yields the other argument.
  EXPECT_EQ(zo_math_Max2(std::nanf(""), 4.0f), 4.0f);
  EXPECT_EQ(zo_math_Floor(-1.5f), -2.0f);
}

TEST(MathTest, AnglesAreInDegrees) {
  EXPECT_NEAR(zo_math_Sin(90), 1.0f, 1e-6f);
  EXPECT_NEAR(zo_math_Cos(180), -1.0f, 1e-6f);
  EXPECT_NEAR(zo_math_Sin(30), 0.5f, 1e-6f);
  EXPECT_NEAR(zo_math_ATan2(1, 1), 45.0f, 1e-4f);
  EXPECT_NEAR(zo_math_ATan2(0, -1), 180.0f, 1e-4f);
  EXPECT_EQ(D2R, static_cast<float>(M_PI / 180.0));
  EXPECT_EQ(R2D, static_cast<float>(180.0 / M_PI));
}

}  // namespace
