# Printing on Windows: a port or file, and the Windows spooler.
set(sources device.cpp spooler.cpp choice.cpp)
