# Run by CTest before the tests, when a GoogleTest program is newer than its list: asks the
# program for its tests and writes one CTest test per group (the part of a name before the dot),
# named after the program and the group, which runs the whole group in one process with
# --gtest_filter. A failing test is named in the group's output.
function(velmora_scrivi_gruppi eseguibile cartella file_prove ambiente)
  execute_process(
    COMMAND "${eseguibile}" --gtest_list_tests
    WORKING_DIRECTORY "${cartella}"
    TIMEOUT 60
    OUTPUT_VARIABLE uscita
    ERROR_VARIABLE errori
    RESULT_VARIABLE esito)
  if(NOT esito EQUAL 0)
    message(FATAL_ERROR "Elenco delle prove non riuscito: ${eseguibile}\n${esito}\n${uscita}${errori}")
  endif()
  string(REPLACE ";" "" uscita "${uscita}")
  string(REPLACE "\n" ";" righe "${uscita}")
  get_filename_component(programma "${eseguibile}" NAME)
  set(testo "")
  foreach(riga IN LISTS righe)
    # A group line starts in the first column and ends in a dot (then, for a typed group, a
    # comment); test lines are indented.
    if(riga MATCHES "^([^ #]+)\\.( *#.*)?$")
      set(gruppo "${CMAKE_MATCH_1}")
      set(nome "${programma}.${gruppo}")
      string(APPEND testo
        "add_test([==[${nome}]==] [==[${eseguibile}]==] [==[--gtest_filter=${gruppo}.*]==])\n"
        "set_tests_properties([==[${nome}]==] PROPERTIES WORKING_DIRECTORY [==[${cartella}]==]"
        " ENVIRONMENT [==[${ambiente}]==])\n")
    endif()
  endforeach()
  file(WRITE "${file_prove}" "${testo}")
endfunction()
