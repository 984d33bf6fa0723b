# Tests of the programs under the terminals readers have.

vellorin_e2e_test(e2e_terminals terminals_e2e.py)
