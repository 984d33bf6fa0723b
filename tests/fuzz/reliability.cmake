# Input made by others: received self-displaying files read by the packing
# tool, the terminfo entry named by TERM, and the printer setting.
vellorin_fuzz_target(packed_file packed_file_fuzz.cpp vellorin_pack_lib)
vellorin_fuzz_target(terminal_caps terminal_caps_fuzz.cpp vellorin_common)
# The printer a VELLORIN_PRINTER value, a build-time setting and PATH choose.
vellorin_fuzz_target(printer_destination printer_destination_fuzz.cpp vellorin_viewer)
