# The terminal back end: what the terminal can do, how it is drawn on and how
# its keys are read.
set(sources key_decoder.cpp capabilities.cpp renderer.cpp backend.cpp)
