# Runs PROGRAM with ARGS (arguments joined by ^^) and passes when it exits with STATUS and
# its output matches PATTERN (ctest alone checks one or the other). With STREAM=out or
# STREAM=err, PATTERN must match that stream and the other one must stay empty.
cmake_minimum_required(VERSION 3.25) # quoted words in if() stay words
string(REPLACE "^^" ";" args "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${args}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${out}${err}")
endif()
if(STREAM STREQUAL "out")
  set(checked "${out}")
  set(other "${err}")
elseif(STREAM STREQUAL "err")
  set(checked "${err}")
  set(other "${out}")
else()
  set(checked "${out}${err}")
  set(other "")
endif()
if(NOT "${checked}" MATCHES "${PATTERN}")
  message(FATAL_ERROR "the output (${STREAM}) does not match '${PATTERN}':\n${out}${err}")
endif()
if(NOT "${other}" STREQUAL "")
  message(FATAL_ERROR "expected nothing besides standard ${STREAM}, got:\n${other}")
endif()
