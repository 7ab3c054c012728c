# The layer_order test: cmake -DLL_SOURCE_DIR=<dir> -DLL_LAYERS=<a|b,c|...>
#   -DLL_WINDOWING_FREE=<a|b> -P check_layers.cmake
# fails, naming each fault, when a library includes a header from a layer
# that is not below its own, or a windowing-free library reaches GLFW.
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/layer_rules.cmake)
string(REPLACE "|" ";" layers "${LL_LAYERS}")
string(REPLACE "|" ";" windowing_free "${LL_WINDOWING_FREE}")
ll_layer_faults(faults SOURCE_DIR ${LL_SOURCE_DIR} LAYERS ${layers} WINDOWING_FREE ${windowing_free})
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "The libraries break the order of the stack:\n  ${text}")
endif()
message(STATUS "Every library includes only the layers below it.")
