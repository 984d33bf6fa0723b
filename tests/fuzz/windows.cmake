# The PE length reader, which meets programs sent from elsewhere.
vellorin_fuzz_target(pe_length pe_length_fuzz.cpp vellorin_common)
