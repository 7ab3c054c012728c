// Strings and the collector under the loads the game puts on them.
#include <benchmark/benchmark.h>

#include <climits>
#include <string>

#include "runtime/runtime.h"

namespace {

class c_Small : public Object {
 public:
  c_Small* m_next = nullptr;
  int m_value = 0;
  void mark() override {
    Object::mark();
    gc_mark_q(m_next);
  }
};

// --- Strings -------------------------------------------------------------------------------------
void BM_StringConcatenation(benchmark::State& state) {
  const String piece("score:12345|");
  for (auto _ : state) {
    String text;
    for (int i = 0; i < state.range(0); ++i) text = text + piece;
    benchmark::DoNotOptimize(text.rep);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StringConcatenation)->Arg(10)->Arg(100);

void BM_StringSlice(benchmark::State& state) {
  const String text(std::string(200, 'x').c_str());
  for (auto _ : state) {
    String part = text.Slice(20, 120);
    benchmark::DoNotOptimize(part.rep);
  }
}
BENCHMARK(BM_StringSlice);

// A profile-like record of 256 fields; each split array is collected by the
// step that follows it, as after a call from the host.
void BM_StringSplit(benchmark::State& state) {
  gc_init1();
  String record("KESH_v2.0");
  for (int i = 0; i < 256; ++i) record = record + String("|") + String(i * 37);
  const String bar("|");
  for (auto _ : state) {
    Array<String> fields = record.Split(bar);
    benchmark::DoNotOptimize(fields.rep);
    gc_collect();
  }
  state.SetItemsProcessed(state.iterations() * 257);
}
BENCHMARK(BM_StringSplit);

// --- Collector -----------------------------------------------------------------------------------
// 100 000 small objects, a collector step after every 100 allocations (one
// host call); a fifth of them are kept alive in a chain from the root until
// the next batch.
c_Small* g_chain = nullptr;
void MarkChain() { gc_mark_q(g_chain); }

void BM_AllocateAndCollect100k(benchmark::State& state) {
  gc_init1();
  gc_add_roots(&MarkChain);
  constexpr int OBJECTS = 100000;
  constexpr int PER_STEP = 100;
  for (auto _ : state) {
    g_chain = nullptr;
    for (int i = 0; i < OBJECTS; ++i) {
      c_Small* small = new c_Small;
      if (i % 5 == 0) {
        gc_assign(small->m_next, g_chain);
        gc_assign(g_chain, small);
      }
      if (i % PER_STEP == PER_STEP - 1) gc_collect();
    }
  }
  g_chain = nullptr;
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_AllocateAndCollect100k)->Unit(benchmark::kMillisecond);

// About 9 MiB of float tables held by module globals, like the framework's.
constexpr int TABLES = 9;
constexpr int TABLE_FLOATS = 262144;  // 1 MiB each
Array<float> g_tables[TABLES];
void MarkTables() {
  for (const Array<float>& table : g_tables) gc_mark_q(table);
}

void SetUpTables() {
  gc_init1();
  for (Array<float>& table : g_tables) table = Array<float>(TABLE_FLOATS);
  gc_add_roots(&MarkTables);
  gc_mark();
  gc_collect_all();
  gc_flush_free(INT_MAX);
}

// The step that ends a cycle: mark what is queued, sweep, queue the roots.
void BM_FullCollectionStepOverFloatTables(benchmark::State& state) {
  SetUpTables();
  for (auto _ : state) {
    gc_new_bytes = GC_FULL_COLLECTION_BYTES + 1;
    gc_collect();
  }
  state.counters["heap_MiB"] = gc_alloced_bytes / 1048576.0;
}
BENCHMARK(BM_FullCollectionStepOverFloatTables)->Unit(benchmark::kMicrosecond);

}  // namespace
