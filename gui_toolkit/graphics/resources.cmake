# Resource packs, PNG input and output, fonts and glyphs.
pkg_check_modules(ZOV_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZOV_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(ZOV_AGG REQUIRED IMPORTED_TARGET libagg)
find_package(ZLIB REQUIRED)

zov_add_library(zov_resources
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/ResourceArchive.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/ResourcePackWriter.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PngDecoder.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/PngEncoder.cpp
  DEPS PkgConfig::ZOV_PNG ZLIB::ZLIB)

zov_add_test(zov_resources_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/ResourceArchiveTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/PngDecoderTest.cpp
  DEPS zov_resources)
