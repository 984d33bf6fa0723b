# The printout and the printer interface every destination implements.
# built_in_destination.cpp is compiled into each program with its own setting.
set(sources printer.cpp printout.cpp progress.cpp utf8_lines.cpp destination.cpp)
