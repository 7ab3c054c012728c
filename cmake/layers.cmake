# Keeping the stack in order (LL_LAYERS and LL_WINDOWING_FREE in the root
# CMakeLists.txt): ll_check_layers() stops the configuration when a library
# links or includes a library that is not below it, and ll_add_layer_test()
# registers the test that checks the includes on every test run, with the
# order of the pairs inside the libraries of LL_NO_INNER_CIRCLES.
include(${CMAKE_CURRENT_LIST_DIR}/layer_rules.cmake)

function(ll_check_layers)
  _ll_layer_levels(levels ${LL_LAYERS})
  set(faults "")
  foreach(pair ${levels})
    string(REGEX MATCH "^[^=]+" lib "${pair}")
    _ll_level_of(own ${lib} ${levels})
    get_target_property(links ${lib} LINK_LIBRARIES)
    foreach(link ${links})
      if(link MATCHES "LINK_GROUP")
        list(APPEND faults "${lib} links a link group (${link})")
        continue()
      endif()
      _ll_level_of(level "${link}" ${levels})
      if(NOT level EQUAL -1 AND level GREATER_EQUAL own)
        list(APPEND faults "${lib} links ${link}, which is not below it")
      endif()
    endforeach()
  endforeach()
  ll_layer_faults(include_faults SOURCE_DIR ${CMAKE_SOURCE_DIR} LAYERS ${LL_LAYERS}
    WINDOWING_FREE ${LL_WINDOWING_FREE})
  list(APPEND faults ${include_faults})
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "The libraries break the order of the stack (LL_LAYERS):\n  ${text}")
  endif()
endfunction()

function(ll_add_layer_test)
  string(REPLACE ";" "|" layers "${LL_LAYERS}")
  string(REPLACE ";" "|" windowing_free "${LL_WINDOWING_FREE}")
  string(REPLACE ";" "|" no_inner_circles "${LL_NO_INNER_CIRCLES}")
  add_test(NAME layer_order
    COMMAND ${CMAKE_COMMAND} -DLL_SOURCE_DIR=${CMAKE_SOURCE_DIR} "-DLL_LAYERS=${layers}"
      "-DLL_WINDOWING_FREE=${windowing_free}" "-DLL_NO_INNER_CIRCLES=${no_inner_circles}"
      -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
  set_tests_properties(layer_order PROPERTIES LABELS unit)
  # The same check on a library whose two pairs include each other through a
  # kit header must name the circle.
  add_test(NAME layer_order_finds_a_circle
    COMMAND ${CMAKE_COMMAND} -DLL_SOURCE_DIR=${CMAKE_SOURCE_DIR}/tests/cmake/include_circle "-DLL_LAYERS=lib"
      "-DLL_NO_INNER_CIRCLES=lib" -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake)
  set_tests_properties(layer_order_finds_a_circle PROPERTIES LABELS unit
    PASS_REGULAR_EXPRESSION "the pairs of lib include each other in a circle: frame includes list, list includes frame")
endfunction()
