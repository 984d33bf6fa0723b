# The viewers of every architecture: each in an empty root, under qemu-user
# or natively, against the native viewer; packing for another architecture;
# and a second build of the viewers agreeing with this one byte for byte.
vellorin_e2e_test(e2e_arch arch_e2e.py)
set_property(TEST e2e_arch APPEND PROPERTY ENVIRONMENT "VELLORIN_VERSION=${PROJECT_VERSION}")
vellorin_e2e_test(e2e_reproducible reproducible_e2e.py)
# Builds every viewer again on two jobs; it prints nothing, so it needs no
# printer lock.
set_property(TEST e2e_reproducible PROPERTY RESOURCE_LOCK "")

vellorin_unit_test(viewer_arch_test
  SOURCES viewer_arch_test.cpp
  LIBS vellorin_pack_lib)
target_include_directories(viewer_arch_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(viewer_arch_test PRIVATE VELLORIN_STUB_PATH="$<TARGET_FILE:vellorin>")
add_dependencies(viewer_arch_test vellorin)
