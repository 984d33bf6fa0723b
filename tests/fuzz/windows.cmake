# The PE length reader, which meets programs sent from elsewhere.
add_library(vellorin_pe_length_fuzzed STATIC ${PROJECT_SOURCE_DIR}/common/pe_length.cpp)
target_include_directories(vellorin_pe_length_fuzzed PUBLIC ${PROJECT_SOURCE_DIR})
vellorin_fuzz_target(pe_length pe_length_fuzz.cpp vellorin_pe_length_fuzzed)
