# Compiled terminfo entries: finding, reading and expanding them, and the
# descriptions built in for machines without a database.
set(sources builtin.cpp compiled.cpp database.cpp names.cpp parameters.cpp)
