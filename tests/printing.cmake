vellorin_unit_test(printing_test
  SOURCES printing_test.cpp printer_test.cpp printer_destination_test.cpp printer_spooler_test.cpp
  LIBS vellorin_viewer)

vellorin_e2e_test(e2e_printing printing_e2e.py)
vellorin_e2e_test(e2e_printing_spooler printing_spooler_e2e.py)
# Printouts on real queues of a private CUPS scheduler that the test starts
# and stops itself; skipped where cupsd is not installed.
vellorin_e2e_test(e2e_printing_cups cups_e2e.py)
