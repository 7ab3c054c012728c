# The layer_order test: cmake -DLL_SOURCE_DIR=<dir> -DLL_LAYERS=<a|b,c|...>
#   -DLL_WINDOWING_FREE=<a|b> -DLL_NO_INNER_CIRCLES=<a|b> -P check_layers.cmake
# fails, naming each fault, when a library includes a header from a layer
# that is not below its own, a windowing-free library reaches GLFW, or the
# source pairs inside a library of LL_NO_INNER_CIRCLES include each other in
# a circle.
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/layer_rules.cmake)
string(REPLACE "|" ";" layers "${LL_LAYERS}")
string(REPLACE "|" ";" windowing_free "${LL_WINDOWING_FREE}")
string(REPLACE "|" ";" no_inner_circles "${LL_NO_INNER_CIRCLES}")
ll_layer_faults(faults SOURCE_DIR ${LL_SOURCE_DIR} LAYERS ${layers} WINDOWING_FREE ${windowing_free})
ll_pair_circles(circles SOURCE_DIR ${LL_SOURCE_DIR} LIBS ${no_inner_circles})
list(APPEND faults ${circles})
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The libraries break the order of the stack:\n  ${text}")
endif()
message(STATUS "Every library includes only the layers below it, and its pairs in one order.")
