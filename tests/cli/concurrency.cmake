# clerks, the year-end and killed claims at the same moment, as quenloctl runs on one data folder
quenlo_add_test(tst_concurrency cli/tst_concurrency.cpp DB)
add_dependencies(tst_concurrency quenloctl)
