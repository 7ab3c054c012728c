# Tests of the framework's screens, profile record and report scrambler
# (included from this folder's CMakeLists.txt).
set(KESH_SCREENS_FIXTURE core_fixture.cpp profile_fixture.cpp)

ll_add_test(NAME kesh_scramble_tests
  SOURCES scramble_tests.cpp ${KESH_SCREENS_FIXTURE}
  LIBS kesh
  LABELS unit)

ll_add_test(NAME kesh_profile_tests
  SOURCES profile_tests.cpp ${KESH_SCREENS_FIXTURE}
  LIBS kesh
  LABELS unit)

ll_add_test(NAME kesh_screens_tests
  SOURCES screens_tests.cpp ${KESH_SCREENS_FIXTURE}
  LIBS kesh
  LABELS unit)
