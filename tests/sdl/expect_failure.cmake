# Runs `PROGRAM --headless [--scene SCENE] --script SCRIPT` and passes when it exits with
# STATUS and its output matches PATTERN (ctest alone checks one or the other).
set(scene_args "")
if(DEFINED SCENE)
  set(scene_args --scene ${SCENE})
endif()
execute_process(COMMAND ${PROGRAM} --headless ${scene_args} --script ${SCRIPT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${PATTERN}")
  message(FATAL_ERROR "output does not match '${PATTERN}':\n${out}${err}")
endif()
