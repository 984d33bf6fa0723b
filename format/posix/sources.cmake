# The parts of a self-displaying file read with POSIX calls: the ELF length of
# a program and the document's blocks.
set(sources elf_length.cpp block_file.cpp)
