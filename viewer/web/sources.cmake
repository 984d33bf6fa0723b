# The viewer's parts in a page. main.cpp belongs to the page's module
# (CMakeLists.txt beside this file), which the page's script starts.
set(sources page_texts.cpp standard_output.cpp)
