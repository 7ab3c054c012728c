// The script layer's small library: stacks, the int-keyed red-black map, the
// module random generator and the math functions (angles in degrees).
//
// Stacks and the map are templates over the element (value) type; each
// instantiation is a collected class of its own. The string stacks are named
// here; the other folders name theirs beside the element class:
//   host: using c_Stack  = c_StackOf<c_DisplayMode*>;   // p_Push, p_Push2, p_Push3
//         using c_Map    = c_MapOf<c_DisplayMode*>;
//         using c_IntMap = c_IntMapOf<c_DisplayMode*>;
//         using c_Node   = c_NodeOf<c_DisplayMode*>;
//   net:  using c_Stack3 = c_StackOf<c_IAsyncEventSource*>; // p_Equals, p_Contains2
// The element class must be complete where a stack or map of it is created.
// c_StackOf<T>::m_NIL is the value a stack puts into the slots it clears (one
// per element type): zoInit_runtime sets c_Stack2::m_NIL; the folder that names
// a stack of references sets its m_NIL to null in its own zoInit.
#pragma once

#include <cmath>
#include <cstdint>

#include "runtime/array.h"
#include "runtime/gc.h"
#include "runtime/string.h"

// --- Stacks --------------------------------------------------------------------------------------
template <class T>
class c_StackOf : public Object {
 public:
  Array<T> m_data;   // the storage; its length is the capacity
  int m_length = 0;  // elements in use

  static inline T m_NIL{};

  c_StackOf* m_new() { return this; }
  // A copy of the values.
  c_StackOf* m_new2(Array<T> values) {
    gc_assign(m_data, values.Slice(0));
    m_length = values.Length();
    return this;
  }

  int p_Push(T value) {
    if (m_length == m_data.Length()) p_Grow((m_length + 5) * 2);
    p_Store(m_length, value);
    m_length += 1;
    return 0;
  }
  int p_Push2(Array<T> values, int offset, int count) {
    for (int i = 0; i < count; ++i) p_Push(values[offset + i]);
    return 0;
  }
  int p_Push3(Array<T> values, int offset) { return p_Push2(values, offset, values.Length() - offset); }

  int p_Length2() { return m_length; }
  // Sets the length: cut elements become NIL; the storage grows as needed.
  int p_Length(int n) {
    for (int i = n; i < m_length; ++i) p_Store(i, m_NIL);
    if (n > m_data.Length()) {
      const int grown = (m_length + 5) * 2;
      p_Grow(n > grown ? n : grown);
    }
    m_length = n;
    return 0;
  }
  T p_Get(int index) { return m_data[index]; }
  int p_Clear() {
    for (int i = 0; i < m_length; ++i) p_Store(i, m_NIL);
    m_length = 0;
    return 0;
  }
  Array<T> p_ToArray() {
    Array<T> result(m_length);
    for (int i = 0; i < m_length; ++i) result[i] = m_data[i];
    return result;
  }
  // Sameness: the same object for references, equal text for strings.
  bool p_Equals(T a, T b) { return a == b; }
  bool p_Contains2(T value) {
    for (int i = 0; i < m_length; ++i) {
      if (p_Equals(m_data[i], value)) return true;
    }
    return false;
  }

  void mark() override {
    Object::mark();
    gc_mark_q(m_data);
  }

 private:
  void p_Grow(int capacity) { gc_assign(m_data, m_data.Resize(capacity)); }
  void p_Store(int index, const T& value) { gc_assign_value(m_data[index], value); }
};

// The string stack, with its own names for the pushes.
class c_Stack2 : public c_StackOf<String> {
 public:
  c_Stack2* m_new() { return this; }
  c_Stack2* m_new2(Array<String> values) {
    c_StackOf<String>::m_new2(values);
    return this;
  }
  int p_Push4(String value) { return p_Push(value); }
  int p_Push5(Array<String> values, int offset, int count) { return p_Push2(values, offset, count); }
  int p_Push6(Array<String> values, int offset) { return p_Push3(values, offset); }
};

class c_StringStack : public c_Stack2 {
 public:
  c_StringStack* m_new() { return this; }
  c_StringStack* m_new(Array<String> values) {
    c_Stack2::m_new2(values);
    return this;
  }
  // The separator's Join of the elements.
  String p_Join(String separator) { return separator.Join(p_ToArray()); }
};

// --- Map -----------------------------------------------------------------------------------------
constexpr int RB_RED = -1;
constexpr int RB_BLACK = 1;

template <class V>
class c_NodeOf : public Object {
 public:
  int m_key = 0;
  c_NodeOf* m_right = nullptr;
  c_NodeOf* m_left = nullptr;
  V m_value{};
  int m_color = 0;
  c_NodeOf* m_parent = nullptr;

  c_NodeOf* m_new(int key, V value, int color, c_NodeOf* parent) {
    m_key = key;
    gc_assign_value(m_value, value);
    m_color = color;
    gc_assign(m_parent, parent);
    return this;
  }

  void mark() override {
    Object::mark();
    gc_mark_q(m_right);
    gc_mark_q(m_left);
    gc_mark_q_value(m_value);
    gc_mark_q(m_parent);
  }
};

// Ordered by p_Compare; see c_IntMapOf for int keys.
template <class V>
class c_MapOf : public Object {
 public:
  typedef c_NodeOf<V> Node;
  Node* m_root = nullptr;

  c_MapOf* m_new() { return this; }
  virtual int p_Compare(int a, int b) = 0;

  Node* p_FindNode(int key);
  bool p_Contains(int key) { return p_FindNode(key) != nullptr; }
  // Replaces the value of an existing key (false) or inserts it (true).
  bool p_Set(int key, V value);
  bool p_Insert(int key, V value) { return p_Set(key, value); }

  int p_InsertFixup(Node* node);
  int p_RotateLeft(Node* node);
  int p_RotateRight(Node* node);

  void mark() override {
    Object::mark();
    gc_mark_q(m_root);
  }
};

template <class V>
class c_IntMapOf : public c_MapOf<V> {
 public:
  c_IntMapOf* m_new() { return this; }
  // a - b in wrapping 32-bit arithmetic.
  int p_Compare(int a, int b) override { return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
};

// --- Random numbers (module random) --------------------------------------------------------------
constexpr uint32_t RND_MULTIPLIER = 1664525u;
constexpr uint32_t RND_INCREMENT = 1013904223u;
constexpr int RND_START_SEED = 1234;

extern int zo_random_Seed;
// Advances the seed once; the top 24 bits of the seed / 2^24, in [0, 1).
float zo_random_Rnd();
float zo_random_Rnd2(float low, float high);
float zo_random_Rnd3(float range);

// --- Math (module math) --------------------------------------------------------------------------
constexpr float D2R = 0.0174532924f;  // nearest float to pi / 180
constexpr float R2D = 57.2957802f;    // nearest float to 180 / pi

int zo_math_Abs(int x);  // the most negative int stays itself
float zo_math_Abs2(float x);
int zo_math_Max(int a, int b);
float zo_math_Max2(float a, float b);  // a if a > b, else b (NaN first: b)
float zo_math_Sin(float degrees);
float zo_math_Cos(float degrees);
float zo_math_ATan2(float y, float x);  // degrees
float zo_math_Sqrt(float x);
float zo_math_Floor(float x);

// --- The map's algorithms ------------------------------------------------------------------------
template <class V>
c_NodeOf<V>* c_MapOf<V>::p_FindNode(int key) {
  Node* node = m_root;
  while (node) {
    const int c = p_Compare(key, node->m_key);
    if (c > 0) {
      node = node->m_right;
    } else if (c < 0) {
      node = node->m_left;
    } else {
      return node;
    }
  }
  return nullptr;
}

template <class V>
bool c_MapOf<V>::p_Set(int key, V value) {
  Node* node = m_root;
  Node* parent = nullptr;
  int c = 0;
  while (node) {
    parent = node;
    c = p_Compare(key, node->m_key);
    if (c > 0) {
      node = node->m_right;
    } else if (c < 0) {
      node = node->m_left;
    } else {
      gc_assign_value(node->m_value, value);
      return false;
    }
  }
  node = (new Node)->m_new(key, value, RB_RED, parent);
  if (!parent) {
    gc_assign(m_root, node);
  } else if (c > 0) {
    gc_assign(parent->m_right, node);
  } else {
    gc_assign(parent->m_left, node);
  }
  p_InsertFixup(node);
  return true;
}

template <class V>
int c_MapOf<V>::p_InsertFixup(Node* node) {
  while (node->m_parent && node->m_parent->m_color == RB_RED && node->m_parent->m_parent) {
    Node* parent = node->m_parent;
    Node* grand = parent->m_parent;
    if (parent == grand->m_left) {
      Node* uncle = grand->m_right;
      if (uncle && uncle->m_color == RB_RED) {
        parent->m_color = RB_BLACK;
        uncle->m_color = RB_BLACK;
        grand->m_color = RB_RED;
        node = grand;
        continue;
      }
      if (node == parent->m_right) {
        node = parent;
        p_RotateLeft(node);
      }
      node->m_parent->m_color = RB_BLACK;
      node->m_parent->m_parent->m_color = RB_RED;
      p_RotateRight(node->m_parent->m_parent);
    } else {
      Node* uncle = grand->m_left;
      if (uncle && uncle->m_color == RB_RED) {
        parent->m_color = RB_BLACK;
        uncle->m_color = RB_BLACK;
        grand->m_color = RB_RED;
        node = grand;
        continue;
      }
      if (node == parent->m_left) {
        node = parent;
        p_RotateRight(node);
      }
      node->m_parent->m_color = RB_BLACK;
      node->m_parent->m_parent->m_color = RB_RED;
      p_RotateLeft(node->m_parent->m_parent);
    }
  }
  m_root->m_color = RB_BLACK;
  return 0;
}

template <class V>
int c_MapOf<V>::p_RotateLeft(Node* node) {
  Node* child = node->m_right;
  gc_assign(node->m_right, child->m_left);
  if (child->m_left) gc_assign(child->m_left->m_parent, node);
  gc_assign(child->m_parent, node->m_parent);
  if (!node->m_parent) {
    gc_assign(m_root, child);
  } else if (node == node->m_parent->m_left) {
    gc_assign(node->m_parent->m_left, child);
  } else {
    gc_assign(node->m_parent->m_right, child);
  }
  gc_assign(child->m_left, node);
  gc_assign(node->m_parent, child);
  return 0;
}

template <class V>
int c_MapOf<V>::p_RotateRight(Node* node) {
  Node* child = node->m_left;
  gc_assign(node->m_left, child->m_right);
  if (child->m_right) gc_assign(child->m_right->m_parent, node);
  gc_assign(child->m_parent, node->m_parent);
  if (!node->m_parent) {
    gc_assign(m_root, child);
  } else if (node == node->m_parent->m_right) {
    gc_assign(node->m_parent->m_right, child);
  } else {
    gc_assign(node->m_parent->m_left, child);
  }
  gc_assign(child->m_right, node);
  gc_assign(node->m_parent, child);
  return 0;
}
