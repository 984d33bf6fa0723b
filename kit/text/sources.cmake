# Character sets: code page 437 and its Unicode glyphs; Unicode's display
# widths and grapheme clusters, and reading UTF-8.
set(sources cp437.cpp unicode_properties.cpp utf8_decoder.cpp grapheme_clusters.cpp)
