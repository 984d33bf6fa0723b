# The document's blocks, read with the Windows file calls.
set(sources block_file.cpp)
