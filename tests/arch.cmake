# The viewers of every architecture: each in an empty root, under qemu-user
# or natively, against the native viewer; packing for another architecture;
# and two builds of the viewers agreeing byte for byte.
vellorin_e2e_test(e2e_arch arch_e2e.py)
set_property(TEST e2e_arch APPEND PROPERTY ENVIRONMENT "VELLORIN_VERSION=${PROJECT_VERSION}")
vellorin_e2e_test(e2e_reproducible reproducible_e2e.py)
# Builds twelve viewers on two jobs: the printer lock is not needed.
set_property(TEST e2e_reproducible PROPERTY RESOURCE_LOCK "")
