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
  gtest_discover_tests(${nome}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${VELMORA_AMBIENTE_TEST}")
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
  target_link_libraries(${_bersaglio} PRIVATE ${A_DIPENDE} Qt6::Test)
  set_target_properties(${_bersaglio} PROPERTIES AUTOMOC ON)
  add_test(NAME ${_bersaglio} COMMAND ${_bersaglio})
  # Widget test programs run at the same time: each has its own temporary folder, so that
  # two never share a trial copy written under a fixed name.
  set(_temporanei ${CMAKE_CURRENT_BINARY_DIR}/temporanei/${_bersaglio})
  file(MAKE_DIRECTORY ${_temporanei})
  set_tests_properties(${_bersaglio} PROPERTIES ENVIRONMENT
    "${VELMORA_AMBIENTE_TEST};TMPDIR=${_temporanei};LSAN_OPTIONS=detect_leaks=0")
endfunction()
