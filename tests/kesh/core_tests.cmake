# Tests of the framework core: state and drawing list, drawing helpers and
# text, controls, tables and particles (no window, no sound); the sound
# helpers on OpenAL's null output; the replay into a real window.
# (Included from this folder's CMakeLists.txt.)
ll_add_test(NAME kesh_core_tests
  SOURCES world_tests.cpp draw_tests.cpp controls_tests.cpp tables_tests.cpp core_fixture.cpp
  LIBS kesh start_runtime
  LABELS unit)

ll_add_test(NAME kesh_sound_tests
  SOURCES sound_tests.cpp core_fixture.cpp
  LIBS kesh start_runtime
  LABELS sound)

ll_add_test(NAME kesh_render_tests
  SOURCES render_tests.cpp core_fixture.cpp
  LIBS kesh start_runtime stb_headers
  LABELS display)
