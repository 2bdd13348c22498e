# Builds the tools' fixture with the question table of this folder into OUT:
# OUT/source is the readable source, OUT/Data the tables.
file(REMOVE_RECURSE ${OUT})
file(COPY ${FIXTURE}/ DESTINATION ${OUT}/source)
file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/questions.txt ${OUT}/source/questions.txt)
execute_process(COMMAND ${DATA} build --source ${OUT}/source --out ${OUT}/Data RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "molarion-data build: status ${status}")
endif()
