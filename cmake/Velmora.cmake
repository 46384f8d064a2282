# velmora_libreria(NAME DIPENDE deps...)
# One static library per source folder: every .cpp/.h of the folder (not of its subfolders).
function(velmora_libreria nome)
  cmake_parse_arguments(A "" "" "DIPENDE" ${ARGN})
  file(GLOB _sorgenti CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${nome} STATIC ${_sorgenti})
  target_include_directories(${nome} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${nome} PUBLIC ${A_DIPENDE})
  set_target_properties(${nome} PROPERTIES AUTOMOC ON)
  # The executable links every library.
  set_property(GLOBAL APPEND PROPERTY VELMORA_LIBRERIE ${nome})
endfunction()

# velmora_test_gtest(NAME DIPENDE deps...)
# One GoogleTest executable per test folder: every test_*.cpp of the folder.
function(velmora_test_gtest nome)
  cmake_parse_arguments(A "" "" "DIPENDE" ${ARGN})
  file(GLOB _sorgenti CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _sorgenti)
    return()
  endif()
  add_executable(${nome} ${_sorgenti})
  target_include_directories(${nome} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${nome} PRIVATE ${A_DIPENDE} velmora_supporto_test GTest::gtest GTest::gmock)
  set_target_properties(${nome} PROPERTIES AUTOMOC ON)
  _velmora_gruppi_gtest(${nome})
endfunction()

# CTest runs a GoogleTest program once per group of tests, not once per test: every start of a
# program built with the sanitizers costs about half a second (loading, and the leak scan at the
# end), which over a thousand tests was a quarter of the suite. The list is made when CTest
# starts, from the program as built, as GoogleTest's own discovery does.
set(_VELMORA_SCRIPT_GRUPPI ${CMAKE_CURRENT_LIST_DIR}/GruppiGTest.cmake)
function(_velmora_gruppi_gtest bersaglio)
  set(_base ${CMAKE_CURRENT_BINARY_DIR}/${bersaglio})
  set(_prove ${_base}_gruppi.cmake)
  set(_eseguibile "$<TARGET_FILE:${bersaglio}>")
  string(CONCAT _contenuto
    "if(EXISTS \"${_eseguibile}\")\n"
    "  if(NOT EXISTS \"${_prove}\" OR NOT \"${_prove}\" IS_NEWER_THAN \"${_eseguibile}\" OR\n"
    "     NOT \"${_prove}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR\n"
    "     NOT \"${_prove}\" IS_NEWER_THAN \"${_VELMORA_SCRIPT_GRUPPI}\")\n"
    "    include(\"${_VELMORA_SCRIPT_GRUPPI}\")\n"
    "    velmora_scrivi_gruppi([==[${_eseguibile}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==]\n"
    "                          [==[${_prove}]==] [==[${VELMORA_AMBIENTE_TEST}]==])\n"
    "  endif()\n"
    "  include(\"${_prove}\")\n"
    "else()\n"
    "  add_test(${bersaglio}_NOT_BUILT ${bersaglio}_NOT_BUILT)\n"
    "endif()\n")
  file(GENERATE OUTPUT ${_base}_include.cmake CONTENT "${_contenuto}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_base}_include.cmake)
endfunction()

# velmora_test_qt(FILE DIPENDE deps...)
# One Qt Test executable per widget test file, run on the offscreen platform.
function(velmora_test_qt file)
  cmake_parse_arguments(A "" "" "DIPENDE" ${ARGN})
  get_filename_component(_nome ${file} NAME_WE)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" _rel "${_rel}")
  set(_bersaglio qt_${_rel}_${_nome})
  add_executable(${_bersaglio} ${file})
  target_include_directories(${_bersaglio} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${_bersaglio} PRIVATE ${A_DIPENDE} Qt6::Test velmora_temporanei_propri)
  set_target_properties(${_bersaglio} PROPERTIES AUTOMOC ON)
  add_test(NAME ${_bersaglio} COMMAND ${_bersaglio})
  # Widget test programs run at the same time: each has its own temporary folder, so that
  # two never share a trial copy written under a fixed name; inside it each process takes a
  # folder of its own (velmora_temporanei_propri).
  set(_temporanei ${CMAKE_CURRENT_BINARY_DIR}/temporanei/${_bersaglio})
  file(MAKE_DIRECTORY ${_temporanei})
  set_tests_properties(${_bersaglio} PROPERTIES ENVIRONMENT
    "${VELMORA_AMBIENTE_TEST};TMPDIR=${_temporanei};LSAN_OPTIONS=detect_leaks=0")
endfunction()
