# Runs quill-perft and checks its output beyond the exit status.
#   cmake -DPERFT=<quill-perft> -DCHECK=divide -P check_perft.cmake
#   cmake -DPERFT=<quill-perft> -DCHECK=failing-suite -DEPD=<file> -P check_perft.cmake

if(CHECK STREQUAL "divide")
  execute_process(
    COMMAND ${RUNNER} ${PERFT} 3 "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" --divide
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit status ${rc}:\n${out}")
  endif()
  string(STRIP "${out}" out)
  string(REPLACE "\n" ";" lines "${out}")
  list(POP_BACK lines last)
  if(NOT last STREQUAL "nodes 8902")
    message(FATAL_ERROR "last line is '${last}', expected 'nodes 8902':\n${out}")
  endif()
  # The published division of the start position at depth 3.
  set(expected
    a2a3:380 a2a4:420 b2b3:420 b2b4:421 c2c3:420 c2c4:441 d2d3:539 d2d4:560
    e2e3:599 e2e4:600 f2f3:380 f2f4:401 g2g3:420 g2g4:421 h2h3:380 h2h4:420
    b1a3:400 b1c3:440 g1f3:440 g1h3:400)
  set(got "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([a-h][1-8][a-h][1-8][qrbn]?): ([0-9]+)$")
      message(FATAL_ERROR "not a 'move: count' line: '${line}'\n${out}")
    endif()
    list(APPEND got "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
  endforeach()
  list(SORT expected)
  list(SORT got)
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "division differs:\n  got      ${got}\n  expected ${expected}")
  endif()

elseif(CHECK STREQUAL "failing-suite")
  execute_process(COMMAND ${RUNNER} ${PERFT} --suite ${EPD} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    message(FATAL_ERROR "a suite with a wrong count exited with status 0:\n${out}")
  endif()
  if(NOT rc MATCHES "^[0-9]+$")
    message(FATAL_ERROR "perft did not exit normally: ${rc}\n${out}")
  endif()
  if(NOT out MATCHES "FAIL [^\n]* depth 2: expected 401, got 400\n"
     OR NOT out MATCHES "(^|\n)1 passed, 1 failed\n")
    message(FATAL_ERROR "the wrong count is not reported as expected:\n${out}")
  endif()

else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
