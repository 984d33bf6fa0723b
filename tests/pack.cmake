vellorin_unit_test(pack_test
  SOURCES text_conversion_test.cpp
  LIBS vellorin_pack_lib)
vellorin_e2e_test(e2e_pack pack_e2e.py)
