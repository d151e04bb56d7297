cmake_minimum_required(VERSION 3.25)
# The site that serves every letter as a link, made by cmake -P from
# cmake/web.cmake into SITE. Every path in it is relative: the folder goes
# on any static host as it is, at its root or in a folder of its own.
#
# The site's table: each file, what it is for, and how it is named. The two
# pages and the worker keep their names; every other file is named by the
# first 16 hex digits of its SHA-256 (NAME.HASH.EXT), so that a host may
# keep it for ever and a new version never meets an old one; the face's
# pieces stand in a folder named by the hash of the list of theirs, as
# SHA256SUMS lists them. The pages and the worker read the table as the
# build writes it into them (@SITE@): which file is which.
#
#  key       made of                          for
#  program   the program's script (PROGRAM)   the program every letter's page runs: its
#                                             script, and its code beside it, the bytes
#                                             every letter's page carries in its script
#  reader    the link reader (READER)         letter.html: reads the link, draws the
#                                             pictures, joins the face's pieces
#  tool      lettertool's script (TOOL)       index.html: reads, checks and makes letters
#  template  the letter's page's template     index.html: the page it downloads
#  licence   the font's licence (LICENCE)     beside every letter's font
#  face      the whole face (WHOLE), cut by   every letter's font: face.z, its tables and
#            the list CHARACTERS              the map of its pieces; core.z, the commonest
#                                             characters; uHEX.z, each of the next; bHEX.z,
#                                             the rest by blocks of 16 code points
#  letter.html  the template (TEMPLATE) and its loader (LOADER): plays a letter's link
#  index.html   the writing page (WRITERTEMPLATE, WRITERSCRIPT): writes letters, sends links
#  sw.js        the worker (WORKER): keeps what a phone played, for when the host is out of reach
set(ncore 400)       # characters of the list in core.z
set(nsingle 3600)    # the next, each in a piece of its own

file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})
get_filename_component(scratch ${SITE} DIRECTORY)
set(scratch ${scratch}/site-scratch)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})

function(run)
  execute_process(COMMAND ${NODE} ${LETTERTOOL} ${ARGN} RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "the site: ${why}")
  endif()
endfunction()

# NAME.HASH.EXT of a file (EXT all after its name's first dot), copied
# into the site; the name it took into var.
function(hashed var path)
  file(SHA256 ${path} hash)
  string(SUBSTRING ${hash} 0 16 hash)
  get_filename_component(name ${path} NAME)
  string(FIND ${name} . dot)
  string(SUBSTRING ${name} 0 ${dot} stem)
  string(SUBSTRING ${name} ${dot} -1 ext)
  set(${var} ${stem}.${hash}${ext} PARENT_SCOPE)
  configure_file(${path} ${SITE}/${stem}.${hash}${ext} COPYONLY)
endfunction()

# A script with its code inside, as the site serves it: the code beside
# it, named by its hash, and the script naming it (their names into
# varscript and varcode).
function(unbundled var path)
  get_filename_component(stem ${path} NAME_WE)
  run(unbundle ${path} ${stem}.wasm ${scratch}/${stem}.js ${scratch}/${stem}.wasm)
  hashed(code ${scratch}/${stem}.wasm)
  run(unbundle ${path} ${code} ${scratch}/${stem}.js ${scratch}/${stem}.wasm)
  hashed(script ${scratch}/${stem}.js)
  set(${var}script ${script} PARENT_SCOPE)
  set(${var}code ${code} PARENT_SCOPE)
endfunction()
unbundled(program ${PROGRAM})
unbundled(tool ${TOOL})
get_filename_component(readercode ${READER} NAME_WE)
get_filename_component(readerdir ${READER} DIRECTORY)
hashed(readerscript ${READER})
hashed(readercode ${readerdir}/${readercode}.wasm)
configure_file(${TEMPLATE} ${scratch}/page.html.in COPYONLY)
hashed(template ${scratch}/page.html.in)
hashed(licence ${LICENCE})

run(split ${WHOLE} ${CHARACTERS} ${ncore} ${nsingle} ${scratch}/face)
file(GLOB pieces RELATIVE ${scratch}/face ${scratch}/face/*)
list(SORT pieces)
set(sums "")
foreach(piece ${pieces})
  file(SHA256 ${scratch}/face/${piece} hash)
  string(APPEND sums "${hash}  ${piece}\n")
endforeach()
string(SHA256 hash "${sums}")
string(SUBSTRING ${hash} 0 16 hash)
set(face wqy-microhei.${hash})
file(RENAME ${scratch}/face ${SITE}/${face})
run(facemap ${SITE}/${face}/face.z ${scratch}/facemap.json)
file(READ ${scratch}/facemap.json facemap)

# Each file's size, for the bar a page shows of what has come.
set(sizes "")
foreach(file ${programscript} ${programcode} ${readerscript} ${readercode} ${toolscript} ${toolcode} ${template}
             ${licence} ${face}/face.z ${face}/core.z)
  file(SIZE ${SITE}/${file} size)
  string(APPEND sizes ", \"${file}\": ${size}")
endforeach()
string(SUBSTRING "${sizes}" 2 -1 sizes)

set(table "{\"version\": \"${VERSION}\", \"program\": [\"${programscript}\", \"${programcode}\"], \"reader\": [\"${readerscript}\", \"${readercode}\"], \"tool\": [\"${toolscript}\", \"${toolcode}\"], \"template\": \"${template}\", \"licence\": \"${licence}\", \"face\": \"${face}/\", \"sizes\": {${sizes}}}")

# The pages and the worker check every file as they take it (whole.js),
# and the pages say what they wait for as they fetch (loading.js): each is
# written in ahead of their own scripts.
get_filename_component(web ${LOADER} DIRECTORY)
# Their lines of comment stay in the tree: a phone's network carries the
# code alone (3 KB less of letter.html, packed).
function(readcode var path)
  file(READ ${path} code)
  string(REGEX REPLACE "(^|\n)[ \t]*//[^\n]*" "" code "${code}")
  set(${var} "${code}" PARENT_SCOPE)
endfunction()
readcode(checking ${web}/whole.js)
readcode(loading ${web}/loading.js)
readcode(script ${LOADER})
string(REPLACE @SITE@ "${table}" script "${script}")
string(REPLACE @FACEMAP@ "${facemap}" script "${script}")
file(WRITE ${scratch}/letter.js "${checking}${loading}${script}")
file(WRITE ${scratch}/site.json "${table}")
file(WRITE ${scratch}/licence.txt "The font's licence stands beside this page, in ${licence}.\n")
run(linkpage ${TEMPLATE} ${scratch}/letter.js ${scratch}/licence.txt ${VERSION} ${SITE}/letter.html)
# What the first frame needs, the longest first, asked for as soon as the
# browser reads the page's head, while the rest of it comes (loading.js
# takes these answers; a preload link would be fetched twice by WebKit):
# the letter's own pieces, which its link names, the page asks for once it
# has come.
set(early "")
foreach(file ${programcode} ${readercode} ${programscript} ${face}/core.z ${readerscript} ${face}/face.z)
  string(APPEND early "\"${file}\", ")
endforeach()
file(READ ${SITE}/letter.html page)
string(REPLACE "<title>" "<script>var early = {};
for (const f of [${early}]) (early[new URL(f, location.href).href] = fetch(f)).catch(() => {});</script>
<title>" page "${page}")
file(WRITE ${SITE}/letter.html "${page}")
readcode(script ${WRITERSCRIPT})
file(WRITE ${scratch}/writer.js "${checking}${loading}${script}")
run(writer ${WRITERTEMPLATE} ${scratch}/writer.js - ${WRITERLICENCE} ${VERSION} ${SITE}/index.html ${EXAMPLE}
    ${scratch}/site.json)
# The worker names the version it keeps by the table and the two pages.
file(SHA256 ${SITE}/letter.html letterhash)
file(SHA256 ${SITE}/index.html indexhash)
string(SHA256 kept "${table} ${letterhash} ${indexhash}")
string(SUBSTRING ${kept} 0 16 kept)
readcode(script ${WORKER})
string(REPLACE @SITE@ "${table}" script "${script}")
string(REPLACE @KEPT@ "${kept}" script "${script}")
file(WRITE ${SITE}/sw.js "${checking}${script}")
file(REMOVE_RECURSE ${scratch})
