# The web build (emcmake, from scripts/build-web): the page, one HTML file
# that holds the program's script, its code (base64, SINGLE_FILE), its data
# files and its font cut to the characters it draws (--embed-file: in the
# code's data, where the program opens them as it does everywhere), and the
# font's licence.

set(YANMO_WEBFONT wqy-microhei.ttf)
set(webfontsource /usr/share/fonts/truetype/wqy/wqy-microhei.ttc CACHE FILEPATH
  "WenQuanYi Micro Hei, face 0 of which the web page's font is cut from")
if(NOT EXISTS ${webfontsource})
  message(FATAL_ERROR "${webfontsource} is missing: install fonts-wqy-microhei (scripts/setup web)")
endif()
find_program(NODE node REQUIRED)
find_program(PYFTSUBSET pyftsubset REQUIRED)
find_program(PYTHON python3 REQUIRED)
target_compile_definitions(yanmolib PRIVATE YANMO_WEBFONT="${YANMO_WEBFONT}")

set_target_properties(yanmo PROPERTIES SUFFIX .js)
set(webfont ${CMAKE_CURRENT_BINARY_DIR}/${YANMO_WEBFONT})
# Each asset on its own, in the letter's order: a directory would be
# embedded in the order its file system lists it, which differs from one
# file system to another.
set(embedded "")
foreach(file ${YANMO_ASSETFILES})
  list(APPEND embedded "SHELL:--embed-file ${YANMO_ASSETS}/${file}@assets/${file}")
endforeach()
target_link_options(yanmo PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sSINGLE_FILE=1
  ${embedded} "SHELL:--embed-file ${webfont}@${YANMO_WEBFONT}")
set_property(TARGET yanmo APPEND PROPERTY LINK_DEPENDS ${assetfiles} ${webfont})

# The characters come from the program itself, run under node: the
# letter's, each hint as it is drawn, and the badge's.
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
add_custom_target(webfont DEPENDS ${webfont})
add_dependencies(yanmo webfont)

# The font's licence, carried in the page, saying what was changed.
file(READ /usr/share/doc/fonts-wqy-microhei/copyright fontcopyright)
file(READ /usr/share/common-licenses/Apache-2.0 apache)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${YANMO_WEBFONT}.LICENSE.txt
  "${YANMO_WEBFONT} is WenQuanYi Micro Hei, face 0 of wqy-microhei.ttc from Debian's\n"
  "fonts-wqy-microhei package, cut by fonttools' pyftsubset to the characters the\n"
  "program draws, without its layout tables. Its outlines, metrics and hinting are\n"
  "unchanged. Its copyright and licence, as Debian gives them:\n\n"
  "${fontcopyright}\n\nThe Apache License, Version 2.0:\n\n${apache}")

# The page itself, the one file to give or to put on a web server.
set(page ${CMAKE_CURRENT_BINARY_DIR}/${YANMO_NAME}-${PROJECT_VERSION}.html)
add_custom_command(OUTPUT ${page}
  COMMAND ${PYTHON} ${PROJECT_SOURCE_DIR}/tools/webpage.py
    ${PROJECT_SOURCE_DIR}/packaging/web/page.html.in $<TARGET_FILE:yanmo>
    ${PROJECT_SOURCE_DIR}/assets/icon.ico ${webfont}.LICENSE.txt ${PROJECT_VERSION} ${YANMO_TITLE} ${page}
  DEPENDS yanmo ${PROJECT_SOURCE_DIR}/tools/webpage.py ${PROJECT_SOURCE_DIR}/packaging/web/page.html.in
    ${webfont}.LICENSE.txt ${CMAKE_BINARY_DIR}/letter/letter.cmake VERBATIM)
add_custom_target(webpage ALL DEPENDS ${page})
