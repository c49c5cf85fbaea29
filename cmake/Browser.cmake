# The browser build (Emscripten): compiler and linker settings, and how a program is linked for
# a page or for node.
#
# Exceptions are WebAssembly's own: the creation guard needs them, and Emscripten's emulated
# ones cost size and time at every call that may throw.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")

# The linker's JS optimiser runs on node and needs acorn, which Debian keeps in
# /usr/share/nodejs.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_CXX_LINKER_LAUNCHER})

# fennrake_node_program(TARGET): TARGET is a command-line program run by node, on the machine's
# own file system, ending with its exit code. The wasm is compiled as the program starts, so no
# fetch() of a file path is ever tried.
function(fennrake_node_program target)
  target_link_options(${target} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0)
endfunction()

# fennrake_browser_page(TARGET DIR): TARGET is the program of a page, written to DIR as
# TARGET.js and TARGET.wasm. The page has no file system of its own; its heap grows as the
# program needs.
function(fennrake_browser_page target dir)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir} SUFFIX .js)
  target_link_options(${target} PRIVATE -sENVIRONMENT=web -sFILESYSTEM=0 -sMALLOC=emmalloc
    -sALLOW_MEMORY_GROWTH=1)
endfunction()
