# Build speed. Most of a cold build is the compiler parsing the same standard library, Qt and
# GoogleTest headers again for every file, and linking the large test programs. Three remedies,
# none of which changes what is compiled:
# - precompiled headers, built once per kind of target (logic, interface, GoogleTest) and reused;
# - unity batches: the files of one target are compiled a few at a time in one unit;
# - the lld linker, several times faster than GNU ld on the test programs.

option(VELMORA_UNITY "Compile each target's files in batches (unity build)" ON)
set(VELMORA_LOTTO_UNITY 6 CACHE STRING "Files per unity batch: small, so a rebuild after one edit stays quick")
option(VELMORA_PCH "Precompile the common headers once per kind of target" ON)

find_program(VELMORA_LLD ld.lld)
if(VELMORA_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Each target's own moc step need not wait for the libraries it links to be built.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

set(_velmora_pch_std
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <limits> <map> <memory> <optional> <set> <span> <stdexcept> <string> <string_view> <tuple>
  <unordered_map> <utility> <variant> <vector>)
set(_velmora_pch_qt_core
  <QByteArray> <QCoreApplication> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
  <QRegularExpression> <QSet> <QString> <QStringList> <QTemporaryDir> <QTimer>)
set(_velmora_pch_qt_widgets
  <QApplication> <QCheckBox> <QComboBox> <QHBoxLayout> <QLabel> <QLineEdit> <QPainter>
  <QPointer> <QPushButton> <QScrollArea> <QStackedWidget> <QTableView> <QVBoxLayout> <QWidget>)

# The donors: small libraries that only build the precompiled header of their kind. Every target
# is compiled with the same options (-fPIC comes from Qt everywhere), so the header one donor
# builds is valid for every target of its kind.
function(_velmora_donatore nome)
  cmake_parse_arguments(A "" "" "LINK;HEADER" ${ARGN})
  set(_vuoto ${CMAKE_BINARY_DIR}/pch/${nome}.cpp)
  file(GENERATE OUTPUT ${_vuoto} CONTENT "// Builds the precompiled header of its kind.\n")
  add_library(${nome} STATIC ${_vuoto})
  target_link_libraries(${nome} PRIVATE ${A_LINK})
  target_precompile_headers(${nome} PRIVATE ${A_HEADER})
endfunction()

# In a batch every file but the first looks like a header to GCC, which then warns of a
# GoogleTest fixture from an unnamed namespace used as a base of its tests: harmless, since the
# fixture stays in its one file. The GoogleTest programs (and their header's donor) leave it out.
function(_velmora_opzioni_gtest bersaglio)
  if(VELMORA_UNITY)
    target_compile_options(${bersaglio} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

if(VELMORA_PCH)
  _velmora_donatore(velmora_pch_logica LINK Qt6::Core
                    HEADER ${_velmora_pch_std} ${_velmora_pch_qt_core})
  _velmora_donatore(velmora_pch_interfaccia LINK Qt6::Widgets
                    HEADER ${_velmora_pch_std} ${_velmora_pch_qt_core} ${_velmora_pch_qt_widgets})
  if(VELMORA_TEST)
    _velmora_donatore(velmora_pch_gtest LINK Qt6::Core GTest::gtest
                      HEADER ${_velmora_pch_std} ${_velmora_pch_qt_core} <gtest/gtest.h>)
    _velmora_opzioni_gtest(velmora_pch_gtest)
  endif()
endif()

function(_velmora_bersagli_di cartella risultato)
  get_property(_qui DIRECTORY ${cartella} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_sotto DIRECTORY ${cartella} PROPERTY SUBDIRECTORIES)
  foreach(_s IN LISTS _sotto)
    _velmora_bersagli_di(${_s} _loro)
    list(APPEND _qui ${_loro})
  endforeach()
  set(${risultato} ${_qui} PARENT_SCOPE)
endfunction()

# Which precompiled header a target takes, from what it links directly: none for a target that
# does not use Qt (its options differ), the GoogleTest one for GoogleTest programs, the
# interface one for anything with widgets, the logic one otherwise.
function(_velmora_tipo_pch bersaglio risultato)
  get_target_property(_tipo ${bersaglio} TYPE)
  get_target_property(_cartella ${bersaglio} SOURCE_DIR)
  get_target_property(_link ${bersaglio} LINK_LIBRARIES)
  set(_esito "")
  if(NOT _link)
    set(_link "")
  endif()
  string(JOIN ";" _testo ${_link})
  if(NOT _tipo MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR bersaglio MATCHES "^velmora_pch_")
    set(_esito "")
  elseif(_testo MATCHES "GTest::")
    set(_esito velmora_pch_gtest)
  elseif(_cartella MATCHES "/src/ui(/|$)" OR _testo MATCHES "velmora_ui|Qt6::Widgets|Qt6::Test")
    set(_esito velmora_pch_interfaccia)
  elseif(_testo MATCHES "velmora_|Qt6::")
    set(_esito velmora_pch_logica)
  endif()
  set(${risultato} ${_esito} PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level list, when every target exists.
function(velmora_compilazione_veloce)
  _velmora_bersagli_di(${PROJECT_SOURCE_DIR} _tutti)
  foreach(_b IN LISTS _tutti)
    get_target_property(_tipo ${_b} TYPE)
    if(NOT _tipo MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR _b MATCHES "^velmora_pch_")
      continue()
    endif()
    # A target of one file (each widget test program) gains nothing from a batch.
    get_target_property(_sorgenti ${_b} SOURCES)
    list(FILTER _sorgenti INCLUDE REGEX "\\.(cpp|cxx|cc)$")
    list(LENGTH _sorgenti _n_sorgenti)
    if(VELMORA_UNITY AND _n_sorgenti GREATER 1)
      set_target_properties(${_b} PROPERTIES UNITY_BUILD ON
                                             UNITY_BUILD_BATCH_SIZE ${VELMORA_LOTTO_UNITY})
    endif()
    _velmora_tipo_pch(${_b} _donatore)
    if(_donatore STREQUAL "velmora_pch_gtest")
      _velmora_opzioni_gtest(${_b})
    endif()
    if(VELMORA_PCH)
      if(_donatore AND TARGET ${_donatore})
        target_precompile_headers(${_b} REUSE_FROM ${_donatore})
        # The moc's collection file is empty for most targets (their moc output is included by
        # the file that needs it): loading the header for it cost seconds, for nothing.
        get_target_property(_automoc ${_b} AUTOMOC)
        get_target_property(_binari ${_b} BINARY_DIR)
        if(_automoc)
          set_source_files_properties(${_binari}/${_b}_autogen/mocs_compilation.cpp
                                      TARGET_DIRECTORY ${_b} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endif()
    endif()
  endforeach()
endfunction()
