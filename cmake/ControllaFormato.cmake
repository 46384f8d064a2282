# Fails when a source file of src/, tests/ or bench/ is not laid out as .clang-format says.
# Run by CTest: cmake -DSORGENTI=<source folder> -DCLANG_FORMAT=<program> -P ControllaFormato.cmake
file(GLOB_RECURSE _file
     ${SORGENTI}/src/*.cpp ${SORGENTI}/src/*.h
     ${SORGENTI}/tests/*.cpp ${SORGENTI}/tests/*.h
     ${SORGENTI}/bench/*.cpp ${SORGENTI}/bench/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${_file}
                WORKING_DIRECTORY ${SORGENTI}
                RESULT_VARIABLE _esito ERROR_VARIABLE _errori)
if(NOT _esito EQUAL 0)
  message(FATAL_ERROR "File non formattati (clang-format -i li sistema):\n${_errori}")
endif()
