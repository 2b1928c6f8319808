# The engine's command line, as a testing framework or a user meets it:
#   cmake -DQUILL=<quill> -DWORK=<dir> -P command_line.cmake
# -DEMULATOR=<command;args> runs a cross-built quill through it.
#
# Every run gets UCI commands on its standard input: an argument that started
# a session instead of failing (or a bench that read its input) would answer
# them.

set(uci_input ${WORK}/command_line_input.txt)
file(WRITE ${uci_input} "uci\nisready\nposition startpos\ngo depth 1\nquit\n")

function(run_quill)
  execute_process(COMMAND ${EMULATOR} ${QUILL} ${ARGN}
    INPUT_FILE ${uci_input}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc
    TIMEOUT 300)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(rc "${rc}" PARENT_SCOPE)
endfunction()

# Wrong arguments: exit status 2, the reason and the usage on standard error,
# nothing on standard output. ("|" separates a case's arguments.)
set(wrong
  foo uci --help -h
  bench|0 bench|65 bench|-1 bench|+3 bench|3x bench|x bench|3|4 bench|3|bench
  BENCH bench3)
foreach(case IN LISTS wrong)
  string(REPLACE "|" ";" arguments "${case}")
  run_quill(${arguments})
  if(NOT rc STREQUAL "2" OR NOT out STREQUAL "" OR NOT err MATCHES "^quill: [^\n]+\nusage: quill")
    message(FATAL_ERROR "quill ${arguments}: exit status ${rc} (expected 2)\nstdout:\n${out}\nstderr:\n${err}")
  endif()
endforeach()

# The bench reads no input, writes nothing on standard error, and ends with
# the total and the speed.
run_quill(bench 2)
if(NOT rc STREQUAL "0" OR NOT err STREQUAL "" OR out MATCHES "uciok|readyok"
   OR NOT out MATCHES "\nnodes [1-9][0-9]*\nnps [0-9]+\n$")
  message(FATAL_ERROR "quill bench 2: exit status ${rc}\nstdout:\n${out}\nstderr:\n${err}")
endif()
