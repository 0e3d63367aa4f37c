quenlo_add_test(tst_personnel personnel/tst_personnel.cpp DB)
