# The back end the unit tests drive the kit with: scripted keys, no terminal.
set(sources backend.cpp)
