# The WebAssembly build: quill.js and quill.wasm for browsers and Node, and
# the tools as Node programs. Included from the top CMakeLists.txt when the
# compiler is Emscripten's.

set(quill_glue ${CMAKE_SOURCE_DIR}/web/glue)

# Every program links the input functions of the glue, even one that never
# reads its input.
target_link_options(quill_core INTERFACE
  "SHELL:--js-library ${quill_glue}/library.js")

# The engine: a factory module with a wrapper that makes it a worker, a Node
# program or a Node module. The read and the input poll may suspend the
# engine (Asyncify), so that input arrives while it searches.
target_link_options(quill PRIVATE
  -sMODULARIZE=1
  -sEXPORT_NAME=QuillModule
  -sENVIRONMENT=web,worker,node
  -sFILESYSTEM=0
  -sNODEJS_CATCH_EXIT=0
  -sNODEJS_CATCH_REJECTION=0
  -sASYNCIFY=1
  "-sASYNCIFY_IMPORTS=['quill_input_waiting','quill_input_read']"
  # Room for the locals of a search 64 plies deep while it is suspended.
  -sASYNCIFY_STACK_SIZE=131072
  -sINCOMING_MODULE_JS_API=['quillInput','print','printErr','noInitialRun','quit','wasmBinary']
  -sEXPORTED_RUNTIME_METHODS=['ccall']
  "SHELL:--extern-post-js ${quill_glue}/wrapper.js")
set_target_properties(quill PROPERTIES
  SUFFIX ".js"
  LINK_DEPENDS "${quill_glue}/library.js;${quill_glue}/wrapper.js")

# quill-perft and quill-bench: Node programs that read files through Node.
foreach(tool quill-perft quill-bench)
  target_link_options(${tool} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    # Node 20 would fetch() a separate .wasm by its file path, and fail.
    -sSINGLE_FILE=1)
endforeach()
