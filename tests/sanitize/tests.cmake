# The sanitizer build proves its wrapper fails a suite when a program the suite starts hits a
# fault, even though the suite throws away the child's exit code and stderr: the report must
# reach the suite's output. The clean run proves the wrapper does not fail everything.
if(QUENLO_SANITIZE)
  add_executable(fault_probe sanitize/fault_probe.cpp)
  set(faults "leak=LeakSanitizer: detected memory leaks" "overflow=heap-buffer-overflow"
             "undefined=runtime error: signed integer overflow" "none=")
  foreach(case IN LISTS faults)
    string(REGEX REPLACE "=.*" "" fault "${case}")
    string(REGEX REPLACE "^[^=]*=" "" report "${case}")
    add_test(NAME sanitize_child_${fault}
             COMMAND ${quenlo_test_launcher} sh -c "\"$<TARGET_FILE:fault_probe>\" ${fault} 2>/dev/null; exit 0")
    if(report)
      # the wrapper's last words, which it says only when it fails the suite
      set_tests_properties(sanitize_child_${fault} PROPERTIES PASS_REGULAR_EXPRESSION
                           "${report}.*run-suite.sh: the sanitizers reported the faults above")
    endif()
  endforeach()
endif()
