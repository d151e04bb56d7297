# The web build (emcmake, from scripts/build-web). One program serves every
# letter: yanmo.js, the program's script with its code inside (base64,
# SINGLE_FILE), the same bytes whatever the letter. A letter's page is that
# program with the letter's data beside it, made by lettertool
# (tools/lettertool.cpp) built as WebAssembly, lettertool.js, the one file
# that runs under node here and in a browser's page alike: the letter read
# and checked, its clock pictures drawn and its font cut by the same code,
# to the same bytes, wherever they are made.

set(YANMO_WEBFONT wqy-microhei.ttf)
include(${PROJECT_SOURCE_DIR}/cmake/webfont.cmake)
if(NOT EXISTS ${YANMO_WEBFONTSOURCE})
  message(FATAL_ERROR "${YANMO_WEBFONTSOURCE} is missing: install fonts-wqy-microhei (scripts/setup web)")
endif()
find_program(NODE node REQUIRED)

# The program opens its files (the page writes them) where it opens them
# everywhere: assets/, and its font beside them.
target_compile_definitions(yanmolib PRIVATE YANMO_WEBFONT="${YANMO_WEBFONT}")
set_target_properties(yanmo PROPERTIES SUFFIX .js OUTPUT_NAME yanmo)
# emmalloc: the program allocates little, nearly all of it at start-up, and
# the page is 11 KB smaller than with dlmalloc.
# The page gives the program its canvas, what to run before it and what to
# do if it cannot start, and the program's script reads nothing else of it;
# the C library's errno is the program's own, not set from the script.
target_link_options(yanmo PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sSINGLE_FILE=1 -sFORCE_FILESYSTEM=1
  -sMALLOC=emmalloc "-sINCOMING_MODULE_JS_API=[canvas,preRun,onAbort]" -sSUPPORT_ERRNO=0)

# lettertool for node and the browser: under node (lettertool.pre.js) it
# takes its arguments and the machine's files as the native one does; a
# page calls its main with files of its own.
find_package(ZLIB REQUIRED)
find_library(HARFBUZZSUBSET harfbuzz-subset REQUIRED)
find_path(HARFBUZZINCLUDE hb-subset.h PATH_SUFFIXES harfbuzz REQUIRED)
find_library(QRCODEGEN qrcodegen REQUIRED)
find_path(QRCODEGENINCLUDE qrcodegen/qrcodegen.h REQUIRED)
add_executable(lettertool tools/lettertool.cpp tools/letterfiles.cpp tools/fontcut.cpp tools/fontpieces.cpp
  src/letters/letter.cpp src/letters/pictures.cpp src/letters/link.cpp)
set_target_properties(lettertool PROPERTIES SUFFIX .js)
target_include_directories(lettertool PRIVATE src ${HARFBUZZINCLUDE} ${QRCODEGENINCLUDE})
target_link_libraries(lettertool PRIVATE SDL2_ttf::SDL2_ttf-static SDL2::SDL2-static ${HARFBUZZSUBSET} ${QRCODEGEN}
  ZLIB::ZLIB)
target_link_options(lettertool PRIVATE -sENVIRONMENT=web,node -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sEXPORTED_RUNTIME_METHODS=callMain,FS -lnodefs.js
  "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/tools/lettertool.pre.js")
set_property(TARGET lettertool APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/tools/lettertool.pre.js)

# The font every page is cut from, the one the page for writing letters
# carries: the whole face of WenQuanYi Micro Hei, every character it has,
# as HarfBuzz's subsetter writes it out, and packed by zlib for that page,
# which unpacks it when it opens. A letter may use every character the
# face has, and its page, wherever it is made, is cut from this one.
set(writerfont ${CMAKE_CURRENT_BINARY_DIR}/wqy-microhei-whole.ttf)
add_custom_command(OUTPUT ${writerfont} ${writerfont}.z
  COMMAND ${NODE} $<TARGET_FILE:lettertool> cut ${YANMO_WEBFONTSOURCE} 0 - ${writerfont}
  COMMAND ${NODE} $<TARGET_FILE:lettertool> pack ${writerfont} ${writerfont}.z
  DEPENDS lettertool ${YANMO_WEBFONTSOURCE} VERBATIM)
# One target makes it for both pages, which would otherwise each make it,
# at once, in a parallel build.
add_custom_target(writerfont DEPENDS ${writerfont} ${writerfont}.z)

# The fonts' licences, carried in the pages, saying what was changed.
file(READ /usr/share/doc/fonts-wqy-microhei/copyright fontcopyright)
file(READ /usr/share/common-licenses/Apache-2.0 apache)
set(fontlicence "Its copyright and licence, as Debian gives them:\n\n${fontcopyright}\n\nThe Apache License, Version 2.0:\n\n${apache}")
set(licence ${CMAKE_CURRENT_BINARY_DIR}/${YANMO_WEBFONT}.LICENSE.txt)
file(WRITE ${licence}
  "${YANMO_WEBFONT} is WenQuanYi Micro Hei, face 0 of wqy-microhei.ttc from Debian's\n"
  "fonts-wqy-microhei package, cut by HarfBuzz's subsetter to the characters the\n"
  "program draws, without its layout tables. Its outlines, metrics and hinting are\n"
  "unchanged. ${fontlicence}")
set(writerlicence ${CMAKE_CURRENT_BINARY_DIR}/wqy-microhei-whole.ttf.LICENSE.txt)
file(WRITE ${writerlicence}
  "wqy-microhei-whole.ttf.z is WenQuanYi Micro Hei, face 0 of wqy-microhei.ttc from\n"
  "Debian's fonts-wqy-microhei package, written out by HarfBuzz's subsetter with every\n"
  "character it has and without its layout tables, and packed by zlib; each letter's\n"
  "page this page makes carries it cut to the characters that letter draws, with the\n"
  "licence that follows. Its outlines, metrics and hinting are unchanged.\n"
  "${fontlicence}")

# The letter's page, the one file to give or to put on a web server.
set(page ${CMAKE_CURRENT_BINARY_DIR}/${YANMO_NAME}-${PROJECT_VERSION}.html)
set(template ${PROJECT_SOURCE_DIR}/packaging/web/page.html.in)
add_custom_command(OUTPUT ${page}
  COMMAND ${NODE} $<TARGET_FILE:lettertool> --font ${writerfont} page ${letter} ${template}
    $<TARGET_FILE:yanmo> ${licence} ${PROJECT_VERSION} ${page}
  DEPENDS yanmo lettertool ${writerfont} ${letter} ${template} ${licence} VERBATIM)
add_custom_target(webpage ALL DEPENDS ${page})
add_dependencies(webpage writerfont)

# The page for writing letters: its own script, lettertool's, and beside
# them what it makes a letter's page of, and the tree's letter to begin with.
set(writerpage ${CMAKE_CURRENT_BINARY_DIR}/yanmo-writer-${PROJECT_VERSION}.html)
set(writertemplate ${PROJECT_SOURCE_DIR}/packaging/web/writer.html.in)
set(writerscript ${PROJECT_SOURCE_DIR}/packaging/web/writer.js)
add_custom_command(OUTPUT ${writerpage}
  COMMAND ${NODE} $<TARGET_FILE:lettertool> writer ${writertemplate} ${writerscript} $<TARGET_FILE:lettertool>
    ${writerlicence} ${PROJECT_VERSION} ${writerpage} ${template} $<TARGET_FILE:yanmo> ${licence}
    ${PROJECT_SOURCE_DIR}/letters/yanmo.txt ${writerfont}.z
  DEPENDS yanmo lettertool ${writerfont}.z ${writertemplate} ${writerscript} ${template} ${licence}
    ${writerlicence} ${PROJECT_SOURCE_DIR}/letters/yanmo.txt VERBATIM)
add_custom_target(writerpage ALL DEPENDS ${writerpage})
add_dependencies(writerpage writerfont)

# The fonts' licence on the site, where the face stands in pieces.
set(sitelicence ${CMAKE_CURRENT_BINARY_DIR}/wqy-microhei-pieces.LICENSE.txt)
file(WRITE ${sitelicence}
  "The files of the folder wqy-microhei.HASH/ beside this page are WenQuanYi Micro Hei,\n"
  "face 0 of wqy-microhei.ttc from Debian's fonts-wqy-microhei package, written out by\n"
  "HarfBuzz's subsetter with every character it has and without its layout tables, and\n"
  "cut into pieces of a few characters each, their glyphs, metrics and hinting unchanged,\n"
  "each packed by zlib; a letter's font is joined of the pieces that hold its characters,\n"
  "and each letter's page this page makes carries that font cut to the characters the\n"
  "letter draws, with the licence that follows.\n"
  "${fontlicence}")

# The site that serves every letter as a link (cmake/site.cmake): the page
# for writing letters as its index.html; letter.html, which plays the
# letter its link carries, with the link reader (tools/linkreader.cpp,
# built apart from the program so that the program stays the same bytes in
# every page, and small, for a phone's first visit: its code a file of its
# own); the worker that keeps what a phone played; and beside them the
# files they share, each named by its content: the program and lettertool,
# each its script and its code, the template, the licence and the face in
# pieces.
add_executable(linkreader tools/linkreader.cpp tools/letterfiles.cpp tools/fontpieces.cpp src/letters/letter.cpp
  src/letters/pictures.cpp src/letters/link.cpp)
set_target_properties(linkreader PROPERTIES SUFFIX .js)
target_include_directories(linkreader PRIVATE src tools ${QRCODEGENINCLUDE})
target_link_libraries(linkreader PRIVATE SDL2_ttf::SDL2_ttf-static SDL2::SDL2-static ${QRCODEGEN} ZLIB::ZLIB)
target_link_options(linkreader PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sMODULARIZE=1
  -sEXPORT_NAME=linkreader -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -sMALLOC=emmalloc
  -sEXPORTED_RUNTIME_METHODS=callMain,FS)
set(site ${CMAKE_CURRENT_BINARY_DIR}/yanmo-site-${PROJECT_VERSION})
set(loader ${PROJECT_SOURCE_DIR}/packaging/web/letter.js)
set(worker ${PROJECT_SOURCE_DIR}/packaging/web/sw.js)
set(characters ${PROJECT_SOURCE_DIR}/packaging/web/characters.txt)
add_custom_command(OUTPUT ${site}/index.html ${site}/letter.html ${site}/sw.js
  COMMAND ${CMAKE_COMMAND} -DNODE=${NODE} -DLETTERTOOL=$<TARGET_FILE:lettertool> -DSITE=${site}
    -DVERSION=${PROJECT_VERSION} -DTEMPLATE=${template} -DLOADER=${loader} -DWORKER=${worker}
    -DWRITERTEMPLATE=${writertemplate} -DWRITERSCRIPT=${writerscript} -DPROGRAM=$<TARGET_FILE:yanmo>
    -DREADER=$<TARGET_FILE:linkreader> -DTOOL=$<TARGET_FILE:lettertool> -DWHOLE=${writerfont}
    -DCHARACTERS=${characters} -DLICENCE=${licence} -DWRITERLICENCE=${sitelicence}
    -DEXAMPLE=${PROJECT_SOURCE_DIR}/letters/yanmo.txt -P ${PROJECT_SOURCE_DIR}/cmake/site.cmake
  DEPENDS yanmo lettertool linkreader ${writerfont} ${template} ${loader} ${worker} ${writertemplate}
    ${PROJECT_SOURCE_DIR}/packaging/web/whole.js ${PROJECT_SOURCE_DIR}/packaging/web/loading.js
    ${writerscript} ${characters} ${licence} ${sitelicence} ${PROJECT_SOURCE_DIR}/letters/yanmo.txt
    ${PROJECT_SOURCE_DIR}/cmake/site.cmake
  VERBATIM)
add_custom_target(site ALL DEPENDS ${site}/index.html ${site}/letter.html ${site}/sw.js)
add_dependencies(site writerfont)
