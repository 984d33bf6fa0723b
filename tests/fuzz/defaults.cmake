vellorin_fuzz_target(number number_fuzz.cpp kambrell_lib)
