// The calls between the module and the page's script. In the module they
// are imports of the page; a test links its own stand-ins for them.
#pragma once

#include <cstdint>

#if defined(__wasm__)
#define VELLORIN_PAGE_CALL(name) __attribute__((import_module("page"), import_name(#name)))
#else
#define VELLORIN_PAGE_CALL(name)
#endif

extern "C" {

// Draws the 80x25 cells (see PageCell) and the cursor (1-based; hidden when
// visible is 0).
VELLORIN_PAGE_CALL(present)
void vellorin_page_present(const std::uint32_t* cells, int column, int row, int visible);

// The text (UTF-8) of the cluster a cell names by number, from now on:
// a number given again names another cluster, and the cells that carry
// it show the new one.
VELLORIN_PAGE_CALL(cluster) void vellorin_page_cluster(int number, const char* text, int length);

// The next key word the reader gave. The wait suspends the module until
// there is one; the poll answers -1 when none is waiting.
VELLORIN_PAGE_CALL(wait_key) int vellorin_page_wait_key();
VELLORIN_PAGE_CALL(poll_key) int vellorin_page_poll_key();

// A tone of hertz, or silence for 0.
VELLORIN_PAGE_CALL(tone) void vellorin_page_tone(int hertz);
// Suspends the module for the milliseconds, the page showing what it has.
VELLORIN_PAGE_CALL(pause) void vellorin_page_pause(int milliseconds);

// UTF-8 text for the reader outside the screen: what a terminal program
// writes into the shell.
VELLORIN_PAGE_CALL(shell_text) void vellorin_page_shell_text(const char* text, int length);
// The run has ended with the code; text, UTF-8, is its last word.
VELLORIN_PAGE_CALL(end) void vellorin_page_end(int code, const char* text, int length);

}  // extern "C"
