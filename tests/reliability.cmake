# Reliability: hostile files, printers and disks, and signals and terminal
# faults, each with the real programs in tmux.
vellorin_e2e_test(e2e_hostile hostile_e2e.py)
vellorin_e2e_test(e2e_signals signals_e2e.py)

vellorin_unit_test(reliability_test
  SOURCES reliability_printer_signal_test.cpp
  LIBS vellorin_viewer vellorin_test_printer_device)

# Received files given to vellorin-pack, and hostile TERM and TERMINFO values.
vellorin_e2e_test(e2e_hostile_files hostile_files_e2e.py)
