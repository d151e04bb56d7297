# The web's font: WenQuanYi Micro Hei, face 0 of Debian's fonts-wqy-microhei,
# which every web page carries (cut to its letter's characters) and
# lettertool checks every letter with, wherever it is built
# (tools/CMakeLists.txt, cmake/web.cmake).
set(YANMO_WEBFONTSOURCE /usr/share/fonts/truetype/wqy/wqy-microhei.ttc CACHE FILEPATH
  "WenQuanYi Micro Hei, face 0 of which the web pages' font is made")
