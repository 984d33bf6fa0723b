# Printing in a page: every printout goes to the browser's print dialogue.
set(sources choice.cpp dialogue.cpp)
