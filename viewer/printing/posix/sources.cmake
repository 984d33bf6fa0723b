# Printing on Linux: a device or file, the spooler, a command.
set(sources device.cpp spooler.cpp choice.cpp)
