# Input made by others: received self-displaying files read by the packing
# tool, and the terminfo entry named by TERM.
vellorin_fuzz_target(packed_file packed_file_fuzz.cpp vellorin_pack_lib)
vellorin_fuzz_target(terminal_caps terminal_caps_fuzz.cpp vellorin_common)
