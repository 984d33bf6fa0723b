# What a self-displaying file is made of, read the same on every system.
set(sources pe_length.cpp page.cpp)
