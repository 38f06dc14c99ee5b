# Resource packs, PNG input and output, fonts and glyphs.
pkg_check_modules(ZOV_PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(ZOV_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(ZOV_AGG REQUIRED IMPORTED_TARGET libagg)
find_package(ZLIB REQUIRED)

set(ZOV_RES ${CMAKE_CURRENT_SOURCE_DIR})
zov_add_library(zov_resources
  SOURCES
    ${ZOV_RES}/ResourceArchive.cpp
    ${ZOV_RES}/ResourcePackWriter.cpp
    ${ZOV_RES}/PngDecoder.cpp
    ${ZOV_RES}/PngEncoder.cpp
    ${ZOV_RES}/LcdScanlineStorage.cpp
    ${ZOV_RES}/GlyphEngine.cpp
    ${ZOV_RES}/FontDesc.cpp
  DEPS PkgConfig::ZOV_PNG PkgConfig::ZOV_FREETYPE PkgConfig::ZOV_AGG ZLIB::ZLIB)


# The font pack: the two Liberation Sans faces of fonts-liberation2, read at
# build time, under their own file names.
find_file(ZOV_FONT_REGULAR LiberationSans-Regular.ttf
  PATHS /usr/share/fonts/truetype/liberation2 NO_DEFAULT_PATH REQUIRED)
find_file(ZOV_FONT_BOLD LiberationSans-Bold.ttf
  PATHS /usr/share/fonts/truetype/liberation2 NO_DEFAULT_PATH REQUIRED)
set(ZOV_PACK_DIR ${CMAKE_CURRENT_BINARY_DIR}/packs)
file(MAKE_DIRECTORY ${ZOV_PACK_DIR})
add_custom_command(
  OUTPUT ${ZOV_PACK_DIR}/fonts.pack ${ZOV_PACK_DIR}/FontPack.cpp
  COMMAND $<TARGET_FILE:zov_pack> build ${ZOV_PACK_DIR}/fonts.pack ${ZOV_PACK_DIR}/FontPack.cpp FontPack
          LiberationSans-Regular.ttf=${ZOV_FONT_REGULAR}
          LiberationSans-Bold.ttf=${ZOV_FONT_BOLD}
  DEPENDS zov_pack ${ZOV_FONT_REGULAR} ${ZOV_FONT_BOLD}
  COMMENT "Packing the fonts")

# The image pack: the editor's 17 images, drawn by our artwork tool (which
# also writes where the background's texts are, for the contrast test).
set(ZOV_IMAGE_NAMES
  ArrowDownBig.png ArrowLeftBig.png ArrowRightBig.png Background.png StripPlate.png
  ButtonDedaz.png ButtonSpectrum.png ButtonStereofield.png ButtonSystem.png
  NormalDial.png NormalDialBG.png NormalDialLedRing.png
  OnOff_Button.png OnOff_ButtonGreen.png OnOff_ButtonOrange.png
  GorvaneDial.png GorvaneDialBG.png)
set(ZOV_IMAGE_DIR ${ZOV_PACK_DIR}/images)
file(MAKE_DIRECTORY ${ZOV_IMAGE_DIR})
set(ZOV_IMAGE_FILES)
set(ZOV_IMAGE_ITEMS)
foreach(name ${ZOV_IMAGE_NAMES})
  list(APPEND ZOV_IMAGE_FILES ${ZOV_IMAGE_DIR}/${name})
  list(APPEND ZOV_IMAGE_ITEMS ${name}=${ZOV_IMAGE_DIR}/${name})
endforeach()
set(ZOV_BACKGROUND_TEXTS ${ZOV_IMAGE_DIR}/BackgroundTexts.txt CACHE INTERNAL "")
add_custom_command(
  OUTPUT ${ZOV_IMAGE_FILES} ${ZOV_BACKGROUND_TEXTS}
  COMMAND $<TARGET_FILE:zov_artwork> ${ZOV_IMAGE_DIR} ${ZOV_FONT_REGULAR} ${ZOV_FONT_BOLD}
  DEPENDS zov_artwork ${ZOV_FONT_REGULAR} ${ZOV_FONT_BOLD}
  COMMENT "Drawing the editor's images")
add_custom_command(
  OUTPUT ${ZOV_PACK_DIR}/images.pack ${ZOV_PACK_DIR}/ImagePack.cpp
  COMMAND $<TARGET_FILE:zov_pack> build ${ZOV_PACK_DIR}/images.pack ${ZOV_PACK_DIR}/ImagePack.cpp ImagePack
          ${ZOV_IMAGE_ITEMS}
  DEPENDS zov_pack ${ZOV_IMAGE_FILES}
  COMMENT "Packing the images")

zov_add_library(zov_graphics
  SOURCES
    ${ZOV_PACK_DIR}/ImagePack.cpp
    ${ZOV_PACK_DIR}/FontPack.cpp
    ${ZOV_RES}/DefaultFont.cpp
  DEPS zov_graphics_core)

zov_add_test(zov_resources_tests
  SOURCES
    ${ZOV_RES}/tests/ResourceArchiveTest.cpp
    ${ZOV_RES}/tests/PngDecoderTest.cpp
    ${ZOV_RES}/tests/LcdScanlineStorageTest.cpp
    ${ZOV_RES}/tests/GlyphEngineTest.cpp
    ${ZOV_RES}/tests/FontDescTest.cpp
    ${ZOV_RES}/tests/TextDrawingTest.cpp
    ${ZOV_RES}/tests/BitmapTest.cpp
    ${ZOV_RES}/tests/ImagePackTest.cpp
  DEPS zov_graphics)
