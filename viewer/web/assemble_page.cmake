# Puts the page's viewer part together: the template with the style, the
# script and the module (as base64) in their places, and the version.
#
#   cmake -DMODULE=vellorin.wasm -DBASE64=base64 -DVERSION=1.2.0 -DTEMPLATE=page.html
#         -DSTYLE=page.css -DSCRIPT=page.js -DOUTPUT=vellorin.html -P assemble_page.cmake
#
# The part ends with the opening tag of the document's element, with no line
# end after it: the document follows directly.
cmake_minimum_required(VERSION 3.25)
foreach(required IN ITEMS MODULE BASE64 VERSION TEMPLATE STYLE SCRIPT OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "assemble_page.cmake needs -D${required}=...")
  endif()
endforeach()

execute_process(COMMAND ${BASE64} -w 0 ${MODULE} OUTPUT_VARIABLE module COMMAND_ERROR_IS_FATAL ANY)
file(READ ${TEMPLATE} page)
file(READ ${STYLE} style)
file(READ ${SCRIPT} script)
string(REGEX REPLACE "\n$" "" page "${page}")
string(REGEX REPLACE "\n$" "" style "${style}")
string(REGEX REPLACE "\n$" "" script "${script}")
# The document's element may open only once, at the end: the packing tool
# takes the first such tag as the end of the viewer.
string(FIND "${script}${style}" "application/octet-stream" inside)
if(NOT inside EQUAL -1)
  message(FATAL_ERROR "the page's style or script names the document's element type")
endif()
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@STYLE@" "${style}" page "${page}")
string(REPLACE "@SCRIPT@" "${script}" page "${page}")
string(REPLACE "@MODULE@" "${module}" page "${page}")
file(WRITE ${OUTPUT}.new "${page}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
