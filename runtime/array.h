// Array<T>: fixed-length arrays whose storage is a collected object.
//
// Element types: int, float, bool, String and pointers to collected classes or
// interfaces (Array<c_Image*>, Array<c_IAsyncEventSource*>). Copying an Array
// copies the pointer. Each element type has one permanent empty array,
// Array<T>::nullRep, shared by every empty array of that type and never on a
// collector list. Element access does no bounds check.
//
// Storing an array into a global or a field goes through the write rule,
// gc_assign(m_table, table); storing an object into an element of an object
// array too: gc_assign(m_images[i], image). When an array of references is
// marked, it marks its non-null elements at once (their class must be
// complete where the array is created); arrays of numbers and strings mark
// nothing. An array of strings releases its strings when it is destroyed.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "runtime/gc.h"

template <class T>
class Array {
 public:
  // The collected representation: header, length, then the elements.
  struct Rep : gc_object {
    int length;

    // The permanent empty representation.
    explicit constexpr Rep(gc_static_t tag) : gc_object(tag), length(0) {}
    // A collected representation of n elements (n > 0), all zero, null,
    // false or empty. Use Rep::Create: plain elements are zero already, in a
    // block that comes zeroed.
    explicit Rep(int n) : length(n) {
      if constexpr (!std::is_trivially_default_constructible_v<T>) {
        for (int i = 0; i < n; ++i) ::new (static_cast<void*>(data() + i)) T();
      }
    }
    ~Rep() override {
      if constexpr (!std::is_trivially_destructible_v<T>) {
        for (int i = 0; i < length; ++i) data()[i].~T();
      }
    }
    void mark() override {
      if constexpr (std::is_pointer_v<T>) {
        for (int i = 0; i < length; ++i) gc_mark(data()[i]);
      }
    }

    T* data() { return reinterpret_cast<T*>(this + 1); }

    static Rep* Create(int n) {
      const int size = static_cast<int>(sizeof(Rep) + sizeof(T) * n);
      void* block = std::is_trivially_default_constructible_v<T> ? gc_object_alloc_zeroed(size) : gc_object_alloc(size);
      return ::new (block) Rep(n);
    }
  };

  static inline Rep nullRep{gc_static_t(GC_PERMANENT_COLOUR)};

  constexpr Array() noexcept : rep(&nullRep) {}
  // n elements, all zero, null, false or empty; n <= 0 gives the empty array.
  explicit Array(int n) : rep(n > 0 ? Rep::Create(n) : &nullRep) {}
  // A new array holding copies of n elements.
  Array(const T* elements, int n) : Array(n) {
    for (int i = 0; i < n; ++i) rep->data()[i] = elements[i];
  }

  int Length() const { return rep->length; }
  T& operator[](int i) const { return rep->data()[i]; }
  T* Data() const { return rep->data(); }
  T* begin() const { return rep->data(); }
  T* end() const { return rep->data() + rep->length; }

  bool operator==(const Array& other) const { return rep == other.rep; }
  bool operator!=(const Array& other) const { return rep != other.rep; }

  // A new array of the elements from .. to - 1 (0 <= from <= to <= length).
  Array Slice(int from, int to) const {
    Array result(to - from);
    for (int i = from; i < to; ++i) result.rep->data()[i - from] = rep->data()[i];
    return result;
  }
  Array Slice(int from) const { return Slice(from, Length()); }
  // A new array of n elements: the first min(n, length) copied, the rest
  // zero, null, false or empty.
  Array Resize(int n) const {
    Array result(n);
    const int kept = n < Length() ? n : Length();
    for (int i = 0; i < kept; ++i) result.rep->data()[i] = rep->data()[i];
    return result;
  }

  Rep* rep;
};

// Queueing and the write rule for arrays.
template <class T>
inline void gc_mark_q(const Array<T>& array) {
  gc_mark_q(static_cast<gc_object*>(array.rep));
}
template <class T>
inline void gc_mark(const Array<T>& array) {
  gc_mark(static_cast<gc_object*>(array.rep));
}
template <class T>
inline void gc_assign(Array<T>& lhs, const Array<T>& rhs) {
  gc_mark_q(rhs);
  lhs = rhs;
}

// Queues any value that may hold a collected object or array: pointers and
// arrays; numbers and strings hold none. For templates over element types.
template <class T>
inline void gc_mark_q_value(T* p) {
  gc_mark_q(p);
}
template <class T>
inline void gc_mark_q_value(const Array<T>& array) {
  gc_mark_q(array);
}
template <class T>
inline void gc_mark_q_value(const T&) {}

// The write rule for a value of any element type.
template <class T>
inline void gc_assign_value(T& lhs, const T& rhs) {
  gc_mark_q_value(rhs);
  lhs = rhs;
}
