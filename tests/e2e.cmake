# Scripts that play through the real binary: tests/e2e/NAME.txt runs headless and its standard output
# must equal tests/e2e/NAME.expected. Header lines of the script may say:
#   # args: --seed 3 --scene Game     extra command-line arguments
#   # exit: 1                          the exit status expected (default 0)
#   # stderr: some text                text that standard error must contain
#   # twice                            run it twice: both outputs must be byte-identical
# LANEHOP_UPDATE_GOLDEN=1 ctest -R e2e rewrites the .expected files when a change is meant.
file(GLOB e2e_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/*.txt)
foreach(script ${e2e_scripts})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME e2e.${name}
    COMMAND ${CMAKE_COMMAND} -DBIN=$<TARGET_FILE:lanehop> -DSCRIPT=${script}
            -DEXPECTED=${CMAKE_CURRENT_SOURCE_DIR}/e2e/${name}.expected
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e -P ${CMAKE_CURRENT_SOURCE_DIR}/e2e/run.cmake)
  set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 900)
endforeach()
