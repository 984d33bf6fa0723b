# The whole viewer under the fuzzer. The target defines its own printer device.
vellorin_fuzz_target(viewer viewer_fuzz.cpp vellorin_viewer)
