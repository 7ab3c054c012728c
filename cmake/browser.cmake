# The browser build: the game compiled to WebAssembly by Emscripten
# (emcmake cmake -S . -B build-web -DLL_DATA_DIR=<a native build's data>).
# Emscripten brings its own GLFW, fixed-function OpenGL on WebGL 1 and
# OpenAL, as JavaScript libraries; the platform's differences are in the
# host's and the network library's browser sources. The data generator is
# a native program: a native build makes the data folder, and the page loads
# it as one package. Neither the score server nor the tests are built here.
set(LL_DATA_DIR "" CACHE PATH "The data folder of a native build, packaged for the page")
if(NOT IS_DIRECTORY "${LL_DATA_DIR}")
  message(FATAL_ERROR "LL_DATA_DIR must name the data folder of a native build (found \"${LL_DATA_DIR}\")")
endif()
set(LL_BROWSER_SKIPS server)

add_library(glfw INTERFACE)
target_link_options(glfw INTERFACE -sUSE_GLFW=3)
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_OPTIONS "-sLEGACY_GL_EMULATION=1;-sGL_FFP_ONLY=1")
add_library(OpenAL::OpenAL INTERFACE IMPORTED)
set_target_properties(OpenAL::OpenAL PROPERTIES INTERFACE_LINK_LIBRARIES openal)
# stb is header-only here: Debian's copy, outside Emscripten's own system root.
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include PATH_SUFFIXES stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# The page in play/ of the build folder, all a server needs: index.html,
# lantern-lou.js, lantern-lou.wasm and lantern-lou.data.
function(ll_add_browser_game)
  set(page_dir ${CMAKE_BINARY_DIR}/play)
  add_executable(lantern-lou game/main.cpp)
  target_link_libraries(lantern-lou PRIVATE game)
  set_target_properties(lantern-lou PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${page_dir})
  target_link_options(lantern-lou PRIVATE
    "SHELL:--preload-file ${LL_DATA_DIR}@/data"
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web)
  # The data package is made when the game links: relink when the data changes.
  file(GLOB_RECURSE data_files CONFIGURE_DEPENDS ${LL_DATA_DIR}/*)
  set_property(TARGET lantern-lou APPEND PROPERTY LINK_DEPENDS ${data_files}
    ${CMAKE_SOURCE_DIR}/host/browser_host.js)
  configure_file(${CMAKE_SOURCE_DIR}/dist/web/index.html ${page_dir}/index.html COPYONLY)
endfunction()
