cmake_minimum_required(VERSION 3.25)
# The site that serves every letter as a link, made by cmake -P from
# cmake/web.cmake into SITE: index.html, the page for writing letters;
# letter.html, which plays a letter's link (lettertool linkpage, its loader
# packaging/web/letter.js); and beside them the files they share, the
# program, the link reader and the whole face packed, each named by the
# first 16 hex digits of its SHA-256, so that a host may keep them for
# ever and a new version never meets an old one. Every path is relative:
# the folder goes on any static host as it is.
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})

# A file copied into the site as NAME.HASH.EXT (EXT all after its name's
# first dot); the name it took into var.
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
hashed(program ${PROGRAM})
hashed(reader ${READER})
hashed(font ${FONT})

file(READ ${LOADER} script)
string(REPLACE @READER@ ${reader} script "${script}")
string(REPLACE @PROGRAM@ ${program} script "${script}")
string(REPLACE @FONT@ ${font} script "${script}")
get_filename_component(scratch ${SITE} DIRECTORY)
file(WRITE ${scratch}/letter.js "${script}")
foreach(step "linkpage;${TEMPLATE};${scratch}/letter.js;${LICENCE};${VERSION};${SITE}/letter.html"
             "writer;${WRITERTEMPLATE};${WRITERSCRIPT};${LETTERTOOL};${WRITERLICENCE};${VERSION};${SITE}/index.html;${TEMPLATE};${PROGRAM}@${program};${LICENCE};${EXAMPLE};${FONT}@${font}")
  execute_process(COMMAND ${NODE} ${LETTERTOOL} ${step} RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "the site: ${why}")
  endif()
endforeach()
