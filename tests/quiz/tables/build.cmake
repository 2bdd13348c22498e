# Builds the tools' fixture (FIXTURE) with the question table QUESTIONS and
# the game's own texts (LANG, so the quiz speaks both languages) into OUT:
# OUT/source is the readable source, OUT/Data the tables.
file(REMOVE_RECURSE ${OUT})
file(COPY ${FIXTURE}/ DESTINATION ${OUT}/source)
file(COPY_FILE ${QUESTIONS} ${OUT}/source/questions.txt)
file(COPY_FILE ${LANG} ${OUT}/source/lang.txt)
execute_process(COMMAND ${DATA} build --source ${OUT}/source --out ${OUT}/Data RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "molarion-data build: status ${status}")
endif()
