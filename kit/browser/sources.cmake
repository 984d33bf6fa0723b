# The browser back end: the page's screen, keys and tones.
set(sources backend.cpp)
