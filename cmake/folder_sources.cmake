# Every source folder lists its own files in a sources.cmake of its own
# (set(sources ...), names relative to the folder), so adding a file to a
# folder is one edit there. The builds put the folders they need together:
# the main build's libraries, the static viewer of each architecture and
# the Windows viewer.

# The sources of the named folders below root, as absolute paths, folder
# by folder in the order given.
function(vellorin_folder_sources out root)
  set(all)
  foreach(folder IN LISTS ARGN)
    set(sources)
    include(${root}/${folder}/sources.cmake)
    list(TRANSFORM sources PREPEND ${root}/${folder}/)
    list(APPEND all ${sources})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
