# The defaults editor: prompted input, live preview, dialogue, file.
vellorin_unit_test(prompted_input_test SOURCES prompted_input_test.cpp LIBS kambrell_lib)
vellorin_unit_test(live_preview_test SOURCES live_preview_test.cpp LIBS kambrell_lib)
vellorin_unit_test(defaults_dialogue_test SOURCES defaults_dialogue_test.cpp LIBS kambrell_lib)
vellorin_unit_test(defaults_file_test SOURCES defaults_file_test.cpp LIBS kambrell_lib)
vellorin_e2e_test(e2e_kambrell kambrell_e2e.py)
