quenlo_add_test(tst_yearend maintenance/tst_yearend.cpp DB)
