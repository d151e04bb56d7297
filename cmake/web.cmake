# The web build (emcmake, from scripts/build-web): the program as yanmo.js
# and yanmo.wasm, its font cut to the characters it draws, and the page.
# `cmake --install` lays out the static folder a web server serves.

set(YANMO_WEBFONT wqy-microhei.ttf)
set(webfontsource /usr/share/fonts/truetype/wqy/wqy-microhei.ttc CACHE FILEPATH
  "WenQuanYi Micro Hei, face 0 of which the web page's font is cut from")
if(NOT EXISTS ${webfontsource})
  message(FATAL_ERROR "${webfontsource} is missing: install fonts-wqy-microhei (scripts/setup web)")
endif()
find_program(NODE node REQUIRED)
find_program(PYFTSUBSET pyftsubset REQUIRED)
target_compile_definitions(yanmolib PRIVATE YANMO_WEBFONT="${YANMO_WEBFONT}")

set_target_properties(yanmo PROPERTIES SUFFIX .js)
target_link_options(yanmo PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency)

# The characters come from the program itself, run under node.
add_executable(programchars tools/programchars.cpp)
target_link_libraries(programchars PRIVATE yanmolib)
# One file: this emscripten would fetch() a separate .wasm, which node cannot.
target_link_options(programchars PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1)
add_custom_command(OUTPUT chars.txt
  COMMAND ${NODE} $<TARGET_FILE:programchars> chars.txt
  DEPENDS programchars VERBATIM)
# Glyphs, metrics and hinting as they are; the layout tables go, as the
# text renderer here does no shaping.
add_custom_command(OUTPUT ${YANMO_WEBFONT}
  COMMAND ${PYFTSUBSET} ${webfontsource} --font-number=0 --unicodes-file=chars.txt
    --output-file=${YANMO_WEBFONT} --hinting --notdef-outline
    --drop-tables+=GSUB,GPOS,GDEF,vhea,vmtx,FFTM --name-IDs=* --name-languages=* --name-legacy
  DEPENDS chars.txt ${webfontsource} VERBATIM)
add_custom_target(webfont ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${YANMO_WEBFONT})

# The font's licence beside it, saying what was changed.
file(READ /usr/share/doc/fonts-wqy-microhei/copyright fontcopyright)
file(READ /usr/share/common-licenses/Apache-2.0 apache)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${YANMO_WEBFONT}.LICENSE.txt
  "${YANMO_WEBFONT} is WenQuanYi Micro Hei, face 0 of wqy-microhei.ttc from Debian's\n"
  "fonts-wqy-microhei package, cut by fonttools' pyftsubset to the characters the\n"
  "program draws, without its layout tables. Its outlines, metrics and hinting are\n"
  "unchanged. Its copyright and licence, as Debian gives them:\n\n"
  "${fontcopyright}\n\nThe Apache License, Version 2.0:\n\n${apache}")

# The page fetches the data files the program opens: the assets, the font.
file(GLOB assetfiles RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/assets/*)
list(APPEND assetfiles ${YANMO_WEBFONT})
list(TRANSFORM assetfiles REPLACE "(.+)" "\"\\1\"")
list(JOIN assetfiles ", " YANMO_WEBFILES)
configure_file(packaging/web/index.html.in index.html @ONLY)

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/index.html $<TARGET_FILE:yanmo>
  $<TARGET_FILE_DIR:yanmo>/yanmo.wasm ${CMAKE_CURRENT_BINARY_DIR}/${YANMO_WEBFONT}
  ${CMAKE_CURRENT_BINARY_DIR}/${YANMO_WEBFONT}.LICENSE.txt DESTINATION .)
install(DIRECTORY assets DESTINATION .)
