# Writes the source file that carries the digests of the known viewers into
# vellorin-pack: this build's viewers and the released ones.
#
#   cmake -DOUTPUT=known_viewers_list.cpp -DRELEASED=packaging/known-viewers.txt
#         -DVERSION=1.2.0 "-DVIEWERS=amd64=path;arm64=path" -P known_viewers.cmake
#
# A released viewer whose version and architecture this build has again, but
# with other bytes, means the source changed without a new version number:
# files packed with either would name the same version for different code.
foreach(required IN ITEMS OUTPUT RELEASED VERSION VIEWERS)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "known_viewers.cmake needs -D${required}=...")
  endif()
endforeach()

file(READ "${RELEASED}" released)
set(built "# This build's viewers.\n")
foreach(entry IN LISTS VIEWERS)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 arch)
  list(GET parts 1 path)
  file(SHA256 "${path}" digest)
  string(APPEND built "${VERSION} ${arch} ${digest}\n")
  string(REGEX MATCH "(^|\n)[ \t]*${VERSION}[ \t]+${arch}[ \t]+([0-9a-fA-F]+)" listed "${released}")
  if(listed AND NOT CMAKE_MATCH_2 STREQUAL digest)
    message(WARNING "packaging/known-viewers.txt lists viewer ${VERSION} for ${arch} as "
      "${CMAKE_MATCH_2}, but this build's is ${digest}: the viewer's source changed "
      "after that release; give the project a new version")
  endif()
endforeach()

set(delimiter "viewer-list")
file(WRITE "${OUTPUT}.new"
  "// Generated when building; do not edit.\n"
  "namespace vellorin::pack {\n"
  "extern const char kBuildViewerDigests[] = R\"${delimiter}(${built})${delimiter}\";\n"
  "extern const char kReleasedViewerDigests[] = R\"${delimiter}(${released})${delimiter}\";\n"
  "}  // namespace vellorin::pack\n")
# Only a changed list recompiles the tool.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
