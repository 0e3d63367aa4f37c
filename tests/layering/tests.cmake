# Includes only go down the layers of src/; the second run proves the check sees an upward one.
add_executable(check_layering layering/check_layering.cpp)
target_link_libraries(check_layering PRIVATE Qt6::Core)
add_test(NAME layering COMMAND ${quenlo_test_launcher} $<TARGET_FILE:check_layering> ${PROJECT_SOURCE_DIR}/src)
add_test(NAME layering_refuses_upward COMMAND ${quenlo_test_launcher} $<TARGET_FILE:check_layering> ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/layering/src)
set_tests_properties(layering_refuses_upward PROPERTIES PASS_REGULAR_EXPRESSION
                     "base/Lower.h:3: base may not include app/Upper.h.*1 violations")
