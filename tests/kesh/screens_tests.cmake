# Tests of the framework's screens, profile record and report scrambler
# (included from this folder's CMakeLists.txt).
set(KESH_SCREENS_FIXTURE core_fixture.cpp profile_fixture.cpp)

ll_add_test(NAME kesh_scramble_tests
  SOURCES scramble_tests.cpp ${KESH_SCREENS_FIXTURE}
  LIBS kesh start_runtime
  LABELS unit)

ll_add_test(NAME kesh_profile_tests
  SOURCES profile_tests.cpp ${KESH_SCREENS_FIXTURE}
  LIBS kesh start_runtime
  LABELS unit)

ll_add_test(NAME kesh_screens_tests
  SOURCES screens_tests.cpp ${KESH_SCREENS_FIXTURE}
  LIBS kesh start_runtime
  LABELS unit)

# The profile loader's fuzz target (libFuzzer): configure a separate build with
#   CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DLL_FUZZ=ON \
#     -DLL_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
#     -DLL_BUILD_GAME=OFF -DLL_BUILD_BENCH=OFF
#   cmake --build build-fuzz --target kesh_profile_fuzz
#   build-fuzz/tests/kesh/kesh_profile_fuzz -max_total_time=300 -max_len=100000 \
#     -dict=tests/kesh/profile_fuzz.dict <scratch corpus folder> tests/kesh/profile_fuzz_corpus
option(LL_FUZZ "Build the fuzz targets (clang only)" OFF)
if(LL_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(kesh_profile_fuzz profile_fuzz.cpp)
  target_link_libraries(kesh_profile_fuzz PRIVATE kesh start_runtime)
  target_compile_options(kesh_profile_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(kesh_profile_fuzz PRIVATE -fsanitize=fuzzer)
endif()

# Counts heap blocks by taking malloc's place: skipped in sanitizer builds.
ll_add_test(NAME kesh_screens_alloc_tests
  SOURCES screens_alloc_tests.cpp ${KESH_SCREENS_FIXTURE}
  LIBS kesh start_runtime heap_counter
  LABELS unit)
