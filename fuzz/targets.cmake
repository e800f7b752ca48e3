# Each fuzz target (fuzz/NAME.cpp) and the library it drives. The fuzz build and the
# tests that replay the kept inputs (tests/fuzz/) both read this list.
set(hgp_fuzz_targets emulator_fuzz drop_file_fuzz door32_sys_fuzz dorinfo_def_fuzz
                     chain_txt_fuzz key_decoder_fuzz telnet_filter_fuzz command_line_fuzz)
set(emulator_fuzz_library hgp_doorkit_output)
set(drop_file_fuzz_library hgp_startup)
set(door32_sys_fuzz_library hgp_startup)
set(dorinfo_def_fuzz_library hgp_startup)
set(chain_txt_fuzz_library hgp_startup)
set(key_decoder_fuzz_library hgp_platform)
set(telnet_filter_fuzz_library hgp_serial)
set(command_line_fuzz_library hgp_startup)
