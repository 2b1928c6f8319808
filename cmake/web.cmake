# The WebAssembly build: quill.js and quill.wasm for browsers and Node, and
# the tools as Node programs. Included from the top CMakeLists.txt when the
# compiler is Emscripten's.

set(quill_glue ${CMAKE_SOURCE_DIR}/web/glue)

# Every program links the input functions of the glue, even one that never
# reads its input.
target_link_options(quill_core INTERFACE
  "SHELL:--js-library ${quill_glue}/library.js")

# The engine, twice: a factory module with a wrapper that makes it a worker
# (or, under Node, the launcher of one). Both builds share every option here.
#
#   quill.js, quill.wasm               input as messages: the read and the
#       input poll may suspend the engine (Asyncify), so that messages arrive
#       while it searches. For pages without shared memory.
#   quill-shared.js, quill-shared.wasm input through a SharedArrayBuffer that
#       the engine reads without ever giving up its thread, so it needs no
#       Asyncify and searches faster. Node, and cross-origin-isolated pages.
#
# And a third, only for the package's promise API on pages without shared
# memory (below): quill-direct.js, quill-direct.wasm.
get_target_property(quill_sources quill SOURCES)
add_executable(quill-shared ${quill_sources})
target_link_libraries(quill-shared PRIVATE quill_core quill_warnings)

foreach(engine quill quill-shared)
  target_link_options(${engine} PRIVATE
    -sMODULARIZE=1
    -sEXPORT_NAME=QuillModule
    -sENVIRONMENT=web,worker,node
    -sFILESYSTEM=0
    -sNODEJS_CATCH_EXIT=0
    -sNODEJS_CATCH_REJECTION=0
    -sINCOMING_MODULE_JS_API=['quillInput','print','printErr','noInitialRun','quit','wasmBinary']
    -sEXPORTED_RUNTIME_METHODS=['ccall']
    "SHELL:--extern-post-js ${quill_glue}/wrapper.js")
  set_target_properties(${engine} PROPERTIES
    SUFFIX ".js"
    LINK_DEPENDS "${quill_glue}/library.js;${quill_glue}/wrapper.js;${quill_glue}/shared-input.js")
endforeach()
target_link_options(quill PRIVATE
  -sASYNCIFY=1
  "-sASYNCIFY_IMPORTS=['quill_input_waiting','quill_input_read']"
  # Room for the locals of a search 64 plies deep while it is suspended.
  -sASYNCIFY_STACK_SIZE=131072)
target_link_options(quill-shared PRIVATE
  "SHELL:--extern-pre-js ${quill_glue}/shared-input.js")

# quill-direct.js, quill-direct.wasm: the worker carries out each command line
# as it arrives, a go with its whole search, and reads no input meanwhile; the
# package ends a search by ending the worker (web/src/direct.js). No Asyncify
# and no shared memory, so a plain page searches as fast as an isolated one.
# No main: the glue calls the engine's entries, on a module the page compiled
# once for every worker it starts.
add_executable(quill-direct src/main_web_direct.cpp)
target_link_libraries(quill-direct PRIVATE quill_core quill_warnings)
target_link_options(quill-direct PRIVATE
  --no-entry
  -sMODULARIZE=1
  -sEXPORT_NAME=QuillModule
  -sENVIRONMENT=worker
  -sFILESYSTEM=0
  -sINCOMING_MODULE_JS_API=['print','printErr','instantiateWasm']
  -sEXPORTED_RUNTIME_METHODS=['HEAPU8']
  "SHELL:--extern-post-js ${quill_glue}/direct.js")
set_target_properties(quill-direct PROPERTIES
  SUFFIX ".js"
  LINK_DEPENDS "${quill_glue}/library.js;${quill_glue}/direct.js")

# quill-perft and quill-bench: Node programs that read files through Node.
foreach(tool quill-perft quill-bench)
  target_link_options(${tool} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    # Node 20 would fetch() a separate .wasm by its file path, and fail.
    -sSINGLE_FILE=1)
endforeach()

# CMake knows no link-time optimisation for Emscripten; its LTO is one flag
# at compile and link time, and takes some 6% off the search's time. V8
# keeps no register across a call, so a call in the search costs more than
# it does natively: the link inlines more than LLVM's default would (1% fewer
# instructions run in the bench's search, the same tree).
foreach(target quill_core quill quill-shared quill-direct quill-perft quill-bench)
  target_compile_options(${target} PRIVATE -flto)
  target_link_options(${target} PRIVATE -flto)
endforeach()
foreach(target quill quill-shared quill-direct quill-perft quill-bench)
  target_link_options(${target} PRIVATE "SHELL:-Wl,-mllvm,-inline-threshold=1000")
endforeach()
