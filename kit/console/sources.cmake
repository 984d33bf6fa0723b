# The Windows console back end and the Windows pieces it needs.
set(sources backend.cpp wide_text.cpp windows_error.cpp)
