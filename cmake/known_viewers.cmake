# Writes the source file that carries the digests of the known viewers into
# vellorin-pack: this build's viewers and the released ones.
#
#   cmake -DOUTPUT=known_viewers_list.cpp -DRELEASED=packaging/known-viewers.txt
#         -DVERSION=1.2.0 -DVIEWER_INPUTS=inputs.cmake [-DBUILD_LIST=built.txt]
#         -P known_viewers.cmake
#
# VIEWER_INPUTS is a CMake file that appends "ARCH=PATH" to the list VIEWERS
# for each viewer built (paths may hold any character but a newline); a
# list given as -DVIEWERS=... directly serves as well. BUILD_LIST, when given,
# receives this build's lines as they would be added to the released list:
# scripts/release-digests prints them at a release.
#
# A released viewer whose version and architecture this build has again, but
# with other bytes, means the source changed without a new version number:
# files packed with either would name the same version for different code.
if(DEFINED VIEWER_INPUTS)
  include("${VIEWER_INPUTS}")
endif()
foreach(required IN ITEMS OUTPUT RELEASED VERSION VIEWERS)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "known_viewers.cmake needs -D${required}=...")
  endif()
endforeach()

file(READ "${RELEASED}" released)
set(lines "")
foreach(entry IN LISTS VIEWERS)
  string(FIND "${entry}" "=" at)
  string(SUBSTRING "${entry}" 0 ${at} arch)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${entry}" ${at} -1 path)
  file(SHA256 "${path}" digest)
  string(APPEND lines "${VERSION} ${arch} ${digest}\n")
  string(REGEX MATCH "(^|\n)[ \t]*${VERSION}[ \t]+${arch}[ \t]+([0-9a-fA-F]+)" listed "${released}")
  if(listed AND NOT CMAKE_MATCH_2 STREQUAL digest)
    message(WARNING "packaging/known-viewers.txt lists viewer ${VERSION} for ${arch} as "
      "${CMAKE_MATCH_2}, but this build's is ${digest}: either this build's settings "
      "differ from the release's (a printer setting, say) or the viewer's source changed "
      "after that release without a new version number")
  endif()
endforeach()

set(built "# This build's viewers.\n${lines}")
if(DEFINED BUILD_LIST)
  file(CONFIGURE OUTPUT "${BUILD_LIST}" CONTENT "${lines}" @ONLY)
endif()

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
