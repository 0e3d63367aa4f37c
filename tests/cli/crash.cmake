# quenloctl killed in the middle of its work: the SQLite database stays whole
quenlo_add_test(tst_crashsafety cli/tst_crashsafety.cpp)
add_dependencies(tst_crashsafety quenloctl)
