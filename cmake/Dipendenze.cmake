# Every library comes from Debian's packages (scripts/dipendenze.sh).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg Network DBus Test)
find_package(PkgConfig REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(Threads REQUIRED)
# OpenSSL's CMS layer opens the signed envelopes (.p7m) of electronic invoices.
find_package(OpenSSL REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# ISA-L: the workbooks' deflate data, inflated and deflated several times faster than zlib.
pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET libisal)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(MUPDF_DEPS REQUIRED IMPORTED_TARGET freetype2 harfbuzz libopenjp2 libjpeg zlib)

# MuPDF is linked statically, with the third-party bundle Debian ships beside it.
find_library(MUPDF_LIB NAMES libmupdf.a PATHS /usr/lib REQUIRED)
find_library(MUPDF_THIRD_LIB NAMES libmupdf-third.a PATHS /usr/lib REQUIRED)
find_library(MUJS_LIB NAMES mujs REQUIRED)
find_library(GUMBO_LIB NAMES gumbo REQUIRED)
find_library(JBIG2_LIB NAMES jbig2dec REQUIRED)
add_library(velmora_mupdf INTERFACE)
target_link_libraries(velmora_mupdf INTERFACE
  ${MUPDF_LIB} ${MUPDF_THIRD_LIB} ${MUJS_LIB} ${GUMBO_LIB} ${JBIG2_LIB}
  PkgConfig::MUPDF_DEPS m)

# OpenCV: only the three modules the OCR worker uses.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATHS /usr/include/opencv4 REQUIRED)
find_library(OPENCV_CORE_LIB opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIB opencv_imgproc REQUIRED)
find_library(OPENCV_IMGCODECS_LIB opencv_imgcodecs REQUIRED)
add_library(velmora_opencv INTERFACE)
target_include_directories(velmora_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(velmora_opencv INTERFACE
  ${OPENCV_IMGCODECS_LIB} ${OPENCV_IMGPROC_LIB} ${OPENCV_CORE_LIB})

if(VELMORA_TEST)
  find_package(GTest REQUIRED)
endif()
if(VELMORA_BENCH)
  find_package(benchmark REQUIRED)
endif()
