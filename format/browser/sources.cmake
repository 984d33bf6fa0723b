# The document's blocks, as the page's script hands them out.
set(sources block_file.cpp)
