# Character sets: code page 437 and its Unicode glyphs.
set(sources cp437.cpp)
